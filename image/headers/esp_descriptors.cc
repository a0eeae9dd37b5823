/*
 * Recognises an ESP-IDF application or bootloader descriptor at one given address of a memory
 * view. Each recogniser copies a fixed span into a local buffer and tests its magic before
 * readStrings turns the string fields into parts of a FoundHeader. Any check that fails gives
 * nullopt, so a half-filled header never reaches the caller.
 */
#include "image/headers/esp_descriptors.h"

#include <string>
#include <utility>
#include <vector>

#include "image/headers/header_bytes.h"
#include "image/little_endian.h"

namespace {

// The hash starts at 144 and takes 32 bytes: 144 + 32 = 176.
constexpr size_t kAppBytes = 176;  // up to the end of app_elf_sha256
constexpr size_t kBootBytes = 64;  // up to the end of date_time

// A string field of a descriptor: its name, offset and size.
struct StringField {
  const char* name;
  size_t offset;
  size_t size;
};

// Reads each of `strings` from `bytes` into `found`'s fields, the first
// into its version when `firstIsVersion`; false when one is no string.
bool readStrings(const uint8_t* bytes, const std::vector<StringField>& strings,
                 bool firstIsVersion, FoundHeader* found) {
  for (const StringField& field : strings) {
    std::optional<std::string> text = fieldString(bytes + field.offset, field.size);
    if (!text) return false;
    // Compares addresses, not contents, so the loop must bind `field` by reference; a copy would
    // never match.
    if (firstIsVersion && &field == &strings.front()) {
      found->version = std::move(*text);
    } else {
      found->fields.push_back({field.name, textField(std::move(*text))});
    }
  }
  return true;
}

}  // namespace

std::optional<FoundHeader> recogniseEspApp(const MemoryView& view, uint64_t address) {
  uint8_t bytes[kAppBytes];
  if (address % 4 != 0 || !view.read(address, bytes, sizeof bytes)) return std::nullopt;
  if (littleEndian32(bytes) != kEspAppMagic) return std::nullopt;
  FoundHeader found;
  found.kind = HeaderKind::kEspApp;
  found.address = address;
  found.size = kAppBytes;
  // The version has to stay first in this list, since readStrings puts the front entry into
  // found.version.
  if (!readStrings(bytes,
                   {{"version", 16, 32}, {"project_name", 48, 32}, {"time", 80, 16},
                    {"date", 96, 16}, {"idf_version", 112, 32}},
                   true, &found) ||
      found.version.empty()) {
    return std::nullopt;
  }
  found.fields.push_back({"secure_version", numberField(littleEndian32(bytes + 4))});
  found.fields.push_back({"app_elf_sha256", bytesField({bytes + 144, bytes + 176})});
  return found;
}

std::optional<FoundHeader> recogniseEspBoot(const MemoryView& view, uint64_t address) {
  uint8_t image = 0;
  uint8_t bytes[kBootBytes];
  // The lower bound must come before the subtraction: at address 0x1C, 0x1C - 0x20 would wrap to a
  // huge unsigned address.
  if (address % 4 != 0 || address < kEspBootDescriptorOffset ||
      !view.read(address - kEspBootDescriptorOffset, &image, 1) || image != kEspImageMagic ||
      !view.read(address, bytes, sizeof bytes) || bytes[0] != kEspBootMagic) {
    return std::nullopt;
  }
  FoundHeader found;
  found.kind = HeaderKind::kEspBoot;
  found.address = address;
  found.size = kBootBytes;
  const uint32_t version = littleEndian32(bytes + 4);
  found.version = std::to_string(version);
  found.numbers = {version};
  // idf_version must stay first, because front() is the field tested for being empty.
  if (!readStrings(bytes, {{"idf_version", 8, 32}, {"date_time", 40, 24}}, false, &found) ||
      found.fields.front().second.text.empty()) {
    return std::nullopt;
  }
  found.fields.push_back({"secure_version", numberField(bytes[3])});
  return found;
}
