/*
 * Turns a digest into 64 hex digits, each byte's high half first: 0x1A gives "1a".
 */
#include "platform/sha256.h"

std::string digestText(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}
