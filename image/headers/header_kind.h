// The kinds of firmware header that fwver recognises inside an image's
// memory, and what it reads of one it finds.
#ifndef FWVER_IMAGE_HEADERS_HEADER_KIND_H_
#define FWVER_IMAGE_HEADERS_HEADER_KIND_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class HeaderKind : uint8_t {
  kMcuboot,  // MCUboot's image header, checked by its TLV area
  kEspApp,   // ESP-IDF's application descriptor, esp_app_desc_t
  kEspBoot,  // ESP-IDF's bootloader descriptor, esp_bootloader_desc_t
  kZephyr,   // a block of Zephyr's binary descriptors
};

// Every kind, in the order a scan tries them.
constexpr HeaderKind kHeaderKinds[] = {HeaderKind::kMcuboot, HeaderKind::kEspApp,
                                       HeaderKind::kEspBoot, HeaderKind::kZephyr};

// The kind's name: "mcuboot", "esp-app", "esp-boot", "zephyr".
const char* headerKindName(HeaderKind kind);

// One field of a header: a number, a string, or bytes.
struct HeaderField {
  enum class Type : uint8_t { kNumber, kText, kBytes };
  Type type = Type::kNumber;
  uint64_t number = 0;         // kNumber
  std::string text;            // kText: printable ASCII
  std::vector<uint8_t> bytes;  // kBytes

  bool operator==(const HeaderField& other) const {
    return type == other.type && number == other.number && text == other.text &&
           bytes == other.bytes;
  }
};

HeaderField numberField(uint64_t number);
HeaderField textField(std::string text);
HeaderField bytesField(std::vector<uint8_t> bytes);

// The field's value as text: a number in decimal, a string as it is, bytes
// in lower-case hex.
std::string fieldText(const HeaderField& field);

// A header found in an image's memory.
struct FoundHeader {
  HeaderKind kind = HeaderKind::kMcuboot;
  uint64_t address = 0;  // where it starts (an ESP bootloader's: its descriptor)
  uint64_t size = 0;     // how many bytes from `address` its checks read
  std::string version;   // as fwver prints it; empty: the header names no version
  std::vector<uint32_t> numbers;  // the version's numbers, when it is made of numbers
  std::vector<std::pair<std::string, HeaderField>> fields;  // by name, in order

  bool operator==(const FoundHeader& other) const {
    return kind == other.kind && address == other.address && size == other.size &&
           version == other.version && numbers == other.numbers && fields == other.fields;
  }
};

#endif  // FWVER_IMAGE_HEADERS_HEADER_KIND_H_
