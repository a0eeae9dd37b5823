// Decodes one line of an Intel HEX file: ":LLAAAATT", 2 * LL data digits
// and a checksum "CC", the bytes from LL to CC summing to 0 modulo 256.
#ifndef FWVER_IMAGE_IHEX_IHEX_LINE_H_
#define FWVER_IMAGE_IHEX_IHEX_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/line_verdict.h"

// The record types that a reading of the version follows.
enum IhexType : uint8_t {
  kIhexData = 0x00,
  kIhexEndOfFile = 0x01,
  kIhexSegmentBase = 0x02,  // base = value * 16
  kIhexLinearBase = 0x04,   // base = value * 65536
};

// One decoded Intel HEX record.
struct IhexRecord {
  uint8_t count = 0;    // LL: the number of data bytes
  uint16_t offset = 0;  // AAAA: the address within the base
  uint8_t type = 0;     // TT
  uint8_t data[255];    // only the first `count` belong to the record
};

// Decodes `line` (without its line end) into `record`. A line counts only
// when every character of its fields is a hex digit, in either case, and
// the line holds them all; characters after the checksum are ignored.
LineVerdict decodeIhexLine(IhexRecord& record, std::string_view line);

// What a record carries at the most, as a reason names it.
inline constexpr RecordLimit kIhexRecordLimit = {"an Intel HEX record", 255, 255};

// Characters of a line that decoding can read: a count of 255 ends its
// checksum there.
constexpr size_t kIhexLineSpan = 11 + 2 * 255;

#endif  // FWVER_IMAGE_IHEX_IHEX_LINE_H_
