/*
 * Turns header kinds and field values into text, and builds fields in which only the member that
 * the type selects is set. The other members keep their defaults, which matters because
 * HeaderField's operator== compares all of them whatever the type.
 */
#include "image/headers/header_kind.h"

#include <utility>

const char* headerKindName(HeaderKind kind) {
  switch (kind) {
    case HeaderKind::kMcuboot: return "mcuboot";
    case HeaderKind::kEspApp: return "esp-app";
    case HeaderKind::kEspBoot: return "esp-boot";
    case HeaderKind::kZephyr: return "zephyr";
  }
  return "?";
}

HeaderField numberField(uint64_t number) {
  HeaderField field;
  field.number = number;
  return field;
}

HeaderField textField(std::string text) {
  HeaderField field;
  field.type = HeaderField::Type::kText;
  field.text = std::move(text);
  return field;
}

HeaderField bytesField(std::vector<uint8_t> bytes) {
  HeaderField field;
  field.type = HeaderField::Type::kBytes;
  field.bytes = std::move(bytes);
  return field;
}

std::string fieldText(const HeaderField& field) {
  switch (field.type) {
    case HeaderField::Type::kNumber: return std::to_string(field.number);
    case HeaderField::Type::kText: return field.text;
    case HeaderField::Type::kBytes: break;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // High half first, so the byte 0x0A gives "0a"; no bytes give an empty string.
  for (uint8_t byte : field.bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}
