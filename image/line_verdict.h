// The verdict of a text format's line decoder on one line, and what a
// line at a version location that it refused tells of a missing version.
// Both text formats' decoders give it.
#ifndef FWVER_IMAGE_LINE_VERDICT_H_
#define FWVER_IMAGE_LINE_VERDICT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/missed_version.h"

// Why a line is not taken as a record.
enum class LineFault {
  kNone,         // a whole record whose checksum matches
  kNotRecord,    // it does not start as the format's records do ('S', ':')
  kNotHexDigit,  // a character of its fields is no hex digit
  kUnknownType,  // its type is none of the format's
  kShortCount,   // its count does not cover its address and checksum
  kCut,          // it ends before the last digit of its checksum
  kChecksum,     // its checksum does not match
};

// The verdict on one line: true for a good record; otherwise the fault and
// the position it was found at (for kCut, the line's length).
struct LineVerdict {
  LineFault fault = LineFault::kNone;
  size_t at = 0;
  bool addressRead = false;  // the record's address was decoded
  explicit operator bool() const { return fault == LineFault::kNone; }
};

// The verdict on the characters [from, to) of `line`, which must all be
// hex digits: the first that is not, or where the line ends before `to`.
LineVerdict checkHexDigits(std::string_view line, size_t from, size_t to);

// Notes in `*missed` why the line `head`, number `line`, which starts at a
// location, was refused: a character where a hex digit belongs, a line cut
// short (by the 0x1A that ends the text, or by its line end), a count too
// small for its address, or a checksum that fails. `head` is a view of the
// held text, whose character after it tells which end cut it.
void noteRefusedLine(const LineVerdict& verdict, std::string_view head, uint64_t line,
                     MissedVersion* missed);

#endif  // FWVER_IMAGE_LINE_VERDICT_H_
