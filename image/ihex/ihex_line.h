// Decodes one line of an Intel HEX file: ":LLAAAATT", 2 * LL data digits
// and a checksum "CC", the bytes from LL to CC summing to 0 modulo 256.
#ifndef FWVER_IMAGE_IHEX_IHEX_LINE_H_
#define FWVER_IMAGE_IHEX_IHEX_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Why a line is not taken as an Intel HEX record.
enum class IhexFault {
  kNone,         // a whole record whose checksum matches
  kNotRecord,    // it does not start with ':'
  kNotHexDigit,  // a character of its fields is no hex digit
  kCut,          // it ends before the last digit of its checksum
  kChecksum,     // its bytes do not sum to 0
};

// The verdict on one line: true for a good record; otherwise the fault and
// the position it was found at (for kCut, the line's length).
struct IhexVerdict {
  IhexFault fault = IhexFault::kNone;
  size_t at = 0;
  bool headRead = false;  // count, offset and type were decoded
  explicit operator bool() const { return fault == IhexFault::kNone; }
};

// Decodes `line` (without its line end) into `record`. A line counts only
// when every character of its fields is a hex digit, in either case, and
// the line holds them all; characters after the checksum are ignored.
IhexVerdict decodeIhexLine(IhexRecord& record, std::string_view line);

// Characters of a line that decoding can read: a count of 255 ends its
// checksum there.
constexpr size_t kIhexLineSpan = 11 + 2 * 255;

#endif  // FWVER_IMAGE_IHEX_IHEX_LINE_H_
