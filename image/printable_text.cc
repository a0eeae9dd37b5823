/*
 * Renders bytes as visible ASCII, testing fixed ranges so that the locale has no say.
 */
#include "image/printable_text.h"

#include <cstdio>

std::string printableText(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and index
    // kDigits out of bounds.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
  }
  return text;
}

std::string characterText(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  char text[16];
  std::snprintf(text, sizeof text, "the byte 0x%02X", c);
  return text;
}
