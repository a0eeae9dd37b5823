// Finds, across a whole block of Intel HEX text at once, the few lines that
// a reading of the version must decode: the records of types 01, 02 and 04,
// which end the file or set the base of the addresses after them, and the
// lines whose address field can spell the low 16 bits of a location's
// address (CandidatePattern). A mark is the
// offset of a ':' that may start such a line; the reader checks that a line
// starts there. Without a pattern, every line that starts with ':' is
// marked. Without a pattern, and with a near one, lines are counted. A near
// scan, and a field plan's scan for the version alone, can go by the
// tables of IhexNearLines instead of the pattern's places: its marks are
// fewer, and those that the reading keeps the same.
#ifndef FWVER_IMAGE_IHEX_IHEX_CANDIDATES_H_
#define FWVER_IMAGE_IHEX_IHEX_CANDIDATES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/candidate_pattern.h"
#include "image/ihex/ihex_near_lines.h"
#include "read/candidate_scan.h"

// How far before a mark a scan and a reading look: to the line feed
// before the line's start.
constexpr size_t kIhexReach = 1;

// A scan for `pattern`, or for every line when it is null; then, and for
// a near pattern, it counts lines into `*tally`. It reads text[from - kIhexReach, end +
// kScanOverread).
using IhexScan = size_t (*)(const CandidatePattern* pattern, const char* text, size_t from,
                            size_t end, uint32_t* marks, LineTally* tally);

// A near scan for `pattern`, a near pattern or a field plan's location
// pattern (whose places are its plan's near pattern's): by the tables of
// `lines` where they are usable, but for the lines that start in the last
// kIhexNearTail places before `end`, which go by the pattern's places; it
// counts lines as the pattern's scan does, only for a near pattern. What
// keepIhexMarks keeps of its marks is what it keeps of the pattern's scan's.
using IhexNearScan = size_t (*)(const IhexNearLines& lines, const CandidatePattern& pattern,
                                const char* text, size_t from, size_t end, uint32_t* marks,
                                LineTally* tally);

// The scans of each instruction set. They give the same marks and counts.
size_t scanIhexScalar(const CandidatePattern* pattern, const char* text, size_t from, size_t end,
                      uint32_t* marks, LineTally* tally);
size_t scanIhexAvx2(const CandidatePattern* pattern, const char* text, size_t from, size_t end,
                    uint32_t* marks, LineTally* tally);
size_t scanIhexNearScalar(const IhexNearLines& lines, const CandidatePattern& pattern,
                          const char* text, size_t from, size_t end, uint32_t* marks,
                          LineTally* tally);
size_t scanIhexNearAvx2(const IhexNearLines& lines, const CandidatePattern& pattern,
                        const char* text, size_t from, size_t end, uint32_t* marks,
                        LineTally* tally);

// Whether the line that starts at `p` passes the places of `pattern`: it can
// be a record of type 01, 02 or 04 (its type's second digit is one of 1 to
// 7, a look that lets a few other types through), or the four characters
// of its address field pass.
inline bool ihexPlacesPass(const CandidatePattern& pattern, const char* p) {
  unsigned passed = 0;
  for (int k = 0; k < 4; ++k) passed |= pattern.classes[static_cast<uint8_t>(p[3 + k])] & (1u << k);
  return (p[8] >= '1' && p[8] <= '7') || passed == 0xF;
}

// Whether the line that starts at `p` passes the tables of `lines`.
inline bool ihexNearLinePasses(const IhexNearLines& lines, const char* p) {
  // A byte shuffle's look-up: by the low nibble, none for a byte from 0x80.
  const auto entry = [](const uint8_t* table, char c) -> unsigned {
    const uint8_t byte = static_cast<uint8_t>(c);
    return byte & 0x80 ? 0 : table[byte & 0xF];
  };
  const bool narrow = (p[1] & 0xFE) == '0';
  const unsigned third = narrow ? entry(lines.thirdDigit, p[5]) : 0xFF;
  return ((entry(lines.firstDigit, p[3]) & entry(lines.secondDigit, p[4]) & third) |
          entry(lines.typeRecord, p[8])) != 0;
}

// The scans of one instruction set, with its name.
struct IhexScanner {
  const char* name;
  IhexScan scan;
  IhexNearScan scanNear;
};

// Every instruction set's scan that this processor can run, the fastest last.
std::vector<IhexScanner> availableIhexScanners();

// The fastest scan this processor can run.
const IhexScanner& fastestIhexScanner();

#endif  // FWVER_IMAGE_IHEX_IHEX_CANDIDATES_H_
