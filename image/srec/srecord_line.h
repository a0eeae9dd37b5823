// Decodes one line of a Motorola S-record file.
#ifndef FWVER_IMAGE_SREC_SRECORD_LINE_H_
#define FWVER_IMAGE_SREC_SRECORD_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/hex_digits.h"
#include "image/line_verdict.h"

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

// The address bytes of the type that a type character gives (a character
// that is no digit gives type 0), or 0 when the type has no row.
inline constexpr std::array<uint8_t, 256> kAddressBytesByTypeChar = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int digit = hex_digits::hexDigit(static_cast<char>(c));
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
// A line counts only when every character of its fields is a hex digit and
// the line holds them all; characters after the checksum are ignored. The
// fields are written as far as they were read: the type and count once
// they are good, the address once its digits are, the data and checksum
// only for a whole line.
LineVerdict decodeSRecordLine(SRecordLine& record, std::string_view line);

// What a look at the digits of the line at `line`, of which `held`
// characters are there, tells of decodeSRecordLine's verdict on it: taken,
// refused, or not known where its fields run past the held characters.
// It checks the type, the count, the digits and the checksum as decoding
// does, at a glance, and writes out no field.
enum class SRecordLook { kTaken, kRefused, kNotKnown };
SRecordLook lookAtSRecordLine(const char* line, size_t held);

// The address of a line that decoding refused before its address: one
// whose type or count holds a character that is no hex digit, or whose
// count is too small for the address. Read at its type's width, or at
// `addressBytes` where the type character is no hex digit; none when the
// type is unknown or those characters are not all hex digits.
std::optional<uint32_t> refusedLineAddress(std::string_view line, size_t addressBytes);

// The most data bytes a line can carry: a count of 255 less two address
// bytes and the checksum.
constexpr uint32_t kSRecordMostDataBytes = 255 - 3;

// What a line of `type` (one of sRecordAddressSizes) at `address` carries
// at the most, as a reason names it: a count of 255 less its address bytes
// and the checksum ("an S2 line", 251); and what a line of the fewest
// address bytes that hold `address` carries, the most of any line there.
RecordLimit sRecordLimit(int32_t type, uint32_t address);

// Characters of a line that decoding can read: a count of 255 ends its
// checksum there.
constexpr size_t kSRecordLineSpan = 4 + 2 * 255;

#endif  // FWVER_IMAGE_SREC_SRECORD_LINE_H_
