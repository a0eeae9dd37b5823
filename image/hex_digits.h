// The hex digits of a text line, as both line decoders read them: either
// case, every other character refused.
#ifndef FWVER_IMAGE_HEX_DIGITS_H_
#define FWVER_IMAGE_HEX_DIGITS_H_

#include <cstddef>
#include <cstdint>
#include <array>
#include <string_view>

namespace hex_digits {

// The value of one hex digit, or -1.
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// hexDigit of every byte value, 0xFF for the bytes that are no digit: a
// table, since every line of a file goes through it.
inline constexpr std::array<uint8_t, 256> kHexDigits = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int digit = hexDigit(static_cast<char>(c));
    table[c] = digit < 0 ? 0xFF : static_cast<uint8_t>(digit);
  }
  return table;
}();

// The value of the hex digit at line[at], or 0xFF.
inline uint8_t digitAt(std::string_view line, size_t at) {
  return kHexDigits[static_cast<unsigned char>(line[at])];
}

// The first of the characters [from, to) of `line` that is no hex digit,
// or where the line ends before `to` (`*cut`); `to` when all are digits.
inline size_t firstNonDigit(std::string_view line, size_t from, size_t to, bool* cut) {
  for (size_t at = from; at < to; ++at) {
    *cut = at >= line.size();
    if (*cut) return line.size();
    if (digitAt(line, at) == 0xFF) return at;
  }
  return to;
}

// The byte of the two digits at `at`, which are known to be hex digits.
inline uint8_t byteAt(std::string_view line, size_t at) {
  return static_cast<uint8_t>(digitAt(line, at) << 4 | digitAt(line, at + 1));
}

}  // namespace hex_digits

#endif  // FWVER_IMAGE_HEX_DIGITS_H_
