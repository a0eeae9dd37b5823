// Decodes one line of a Motorola S-record file.
#ifndef FWVER_IMAGE_SRECORD_LINE_H_
#define FWVER_IMAGE_SRECORD_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One decoded S-record line. The caller resets it before every line.
struct SRecordLine {
  int32_t type = -1;  // -1: no type decoded
  int32_t byteCount = 0;
  uint32_t address = 0;
  std::array<uint8_t, 256> data{};  // only the first dataLength belong to the line
  int32_t checksum = 0;
  int32_t dataLength = 0;

  // Resets every field but the data area.
  void reset() {
    type = -1;
    byteCount = 0;
    address = 0;
    checksum = 0;
    dataLength = 0;
  }
};

// A record type and the number of address bytes its lines carry.
struct SRecordAddressSize {
  uint16_t type;
  uint16_t addressBytes;
};

inline constexpr std::array<SRecordAddressSize, 8> sRecordAddressSizes = {{
    {0, 2}, {1, 2}, {2, 3}, {3, 4}, {5, 2}, {7, 4}, {8, 3}, {9, 2},
}};

namespace srecord_internal {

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

// The address bytes of the type that a type character gives (a character
// that is no digit gives type 0), or 0 when the type has no row.
inline constexpr std::array<uint8_t, 256> kAddressBytesByTypeChar = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int digit = hexDigit(static_cast<char>(c));
    const int type = digit < 0 ? 0 : digit;
    for (const SRecordAddressSize& row : sRecordAddressSizes) {
      if (row.type == type) {
        table[c] = static_cast<uint8_t>(row.addressBytes);
        break;
      }
    }
  }
  return table;
}();

}  // namespace srecord_internal

// Converts `count` characters of `line` from `position` as a hexadecimal
// number. Any character that is not a hex digit, or a position past the
// end of the line, makes the whole value 0.
uint32_t hexValue(std::string_view line, size_t position, size_t count);

// Decodes `line` (without its line end) into `record`, which must be reset.
// True when the line is an S-record line of a known type whose count covers
// its address and checksum, and whose checksum matches.
bool decodeSRecordLine(SRecordLine& record, std::string_view line);

// The address that decodeSRecordLine would give `line`, read without
// decoding the rest of it; 0 when the line would be refused before it.
uint32_t sRecordLineAddress(std::string_view line);

// A first look at a line of four characters or more, cheap enough for every
// line of a file: the low 16 bits of the address that decodeSRecordLine
// would give it, or -1 when they cannot be read as they stand (the address
// would then be 0, or the type has no row).
inline int32_t sRecordLowAddress16(std::string_view line) {
  using namespace srecord_internal;
  const size_t addressBytes =
      kAddressBytesByTypeChar[static_cast<unsigned char>(line[1])];
  const size_t at = 2 * addressBytes;  // the last four address digits
  if (addressBytes == 0 || line.size() < at + 4) return -1;
  const auto digit = [&](size_t i) {
    return int32_t{kHexDigits[static_cast<unsigned char>(line[at + i])]};
  };
  const int32_t d0 = digit(0), d1 = digit(1), d2 = digit(2), d3 = digit(3);
  if (((d0 | d1 | d2 | d3) & 0x80) != 0) return -1;
  return d0 << 12 | d1 << 8 | d2 << 4 | d3;
}

// Characters of a line that decoding can read: a count of 255 ends its
// checksum there.
constexpr size_t kSRecordLineSpan = 4 + 2 * 255;

#endif  // FWVER_IMAGE_SRECORD_LINE_H_
