/*
 * Turns raw bytes into text in which control characters show as visible \xNN escapes. The two
 * functions that take a whole string walk it byte by byte and share appendEscaped, but let
 * different bytes through: printableText keeps printable ASCII except the backslash, nameText
 * keeps all but control characters.
 */
#include "image/printable_text.h"

#include <cstdio>

namespace {

// Appends `byte` to `text` as \xNN.
void appendEscaped(std::string* text, unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  *text += "\\x";
  *text += kDigits[byte >> 4];
  *text += kDigits[byte & 0xF];
}

// Whether `byte` is a C0 control character or DEL.
bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Whether the UTF-8 sequence at `at` in `name` is a C1 control character.
bool startsC1(std::string_view name, size_t at) {
  // The size is tested before the second byte is read, so a 0xC2 that ends the name is no match.
  return static_cast<unsigned char>(name[at]) == 0xC2 && at + 1 < name.size() &&
         static_cast<unsigned char>(name[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(name[at + 1]) <= 0x9F;
}

}  // namespace

std::string printableText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      appendEscaped(&text, byte);
    }
  }
  return text;
}

std::string nameText(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (startsC1(name, i)) {
      appendEscaped(&text, byte);
      // The increment consumes the second byte as well: left to the next turn, a 0x9B would pass
      // isControl and be copied raw.
      appendEscaped(&text, static_cast<unsigned char>(name[++i]));
    } else if (isControl(byte)) {
      appendEscaped(&text, byte);
    } else {
      text += name[i];
    }
  }
  return text;
}

std::string characterText(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  char text[16];
  // "the byte 0x07" takes 13 characters and the terminator, which fits the 16.
  std::snprintf(text, sizeof text, "the byte 0x%02X", c);
  return text;
}
