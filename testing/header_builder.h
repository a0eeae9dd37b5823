// Builds the firmware headers that the header recognisers find, from
// their published layouts, for tests and fuzz seeds.
#ifndef FWVER_TESTING_HEADER_BUILDER_H_
#define FWVER_TESTING_HEADER_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "image/headers/header_kind.h"
#include "image/headers/memory_view.h"
#include "testing/image_builder.h"

// An MCUboot image: header, payload, protected TLVs, TLVs.
struct McubootValues {
  uint32_t loadAddress = 0;
  uint16_t headerSize = 0x20;
  uint32_t imageSize = 16;  // payload bytes
  uint32_t flags = 0;
  uint8_t major = 1, minor = 4;
  uint16_t revision = 2;
  uint32_t build = 7;
  bool securityCounter = true;  // a protected TLV area holding it
  uint32_t counter = 9;
};
Bytes mcubootImage(const McubootValues& values);

// A string field of `size` bytes: `text`, then NULs.
Bytes stringField(const std::string& text, size_t size);

// ESP-IDF's esp_app_desc_t, 256 bytes.
struct EspAppValues {
  uint32_t secureVersion = 3;
  std::string version = "v1.2.3";
  std::string projectName = "blinky";
  std::string time = "12:34:56";
  std::string date = "Jan  2 2025";
  std::string idfVersion = "v5.3.1";
  uint8_t shaByte = 0xA5;  // every byte of app_elf_sha256
};
Bytes espAppDescriptor(const EspAppValues& values);

// The start of an ESP-IDF bootloader image: 0x20 bytes of image header
// (magic 0xE9) and esp_bootloader_desc_t, 80 bytes.
struct EspBootValues {
  uint8_t secureVersion = 2;
  uint32_t version = 1;
  std::string idfVersion = "v5.3.1";
  std::string dateTime = "Jan  2 2025 12:34:56";
};
Bytes espBootImage(const EspBootValues& values);

// A Zephyr binary descriptor: the tag (type << 12 | id) and its data.
struct ZephyrEntry {
  uint16_t tag = 0;
  Bytes data;
};
ZephyrEntry zephyrUint(uint16_t id, uint32_t value);
ZephyrEntry zephyrString(uint16_t id, const std::string& text);  // with its NUL
ZephyrEntry zephyrBytes(uint16_t id, const Bytes& bytes);

// A block of them: the magic, each entry padded to 4 bytes, the end tag
// (and two bytes of padding after it).
Bytes zephyrBlock(const std::vector<ZephyrEntry>& entries);

// Writes `value`'s `count` low bytes, little-endian, at `at` of `bytes`.
void putLittleEndian(Bytes* bytes, size_t at, uint64_t value, int count);

// A view of pieces of memory, each at its address (by address, none
// touching another); a read must lie in one piece.
MemoryView piecesView(const std::vector<std::pair<uint64_t, Bytes>>& pieces);

// The bytes of image/headers/testdata/`name`: images that imgtool and
// esptool made.
Bytes headerTestData(const std::string& name);

// The header's fields as "name=value" (fieldText), in order.
std::vector<std::string> fieldTexts(const FoundHeader& header);

#endif  // FWVER_TESTING_HEADER_BUILDER_H_
