// Finds, across a whole block of S-record text at once, the few places where
// a line that starts at a version location can have its low address digits,
// so that only the lines around them are read.
//
// A line of three address bytes has the four low digits of its address at
// characters 6 to 9, one of four address bytes at 8 to 11. A candidate is a
// place whose four characters can spell the low 16 bits of a location's
// address, in either letter case, behind a line feed at such a line's
// distance, so that no data can pass for an address: a necessary
// condition, never the last word; the line around it is decoded in full.
//
// The near scans, for a reading that explains a missing version, mark the
// places where a line can have its low address digits when it starts at a
// location or up to a line's most data bytes below one, so that it may
// cover the location.
//
// The patterns are made at run time from the locations of the run, once.
#ifndef FWVER_IMAGE_SREC_SREC_CANDIDATES_H_
#define FWVER_IMAGE_SREC_SREC_CANDIDATES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "read/candidate_scan.h"
#include "version/version_locations.h"

// The characters that pass at one of the four places of the low digits. A
// character c is first turned into (c | fold) & mask; it passes when that
// is one of `members`, which are turned the same way.
struct DigitPlace {
  uint8_t fold = 0;     // 0x20 where a letter can stand: folds its case
  uint8_t mask = 0xFF;  // 0xAF where a digit and a letter share a low nibble
  uint8_t count = 0;
  uint8_t members[16] = {};
  // The member with each low nibble, or 0x80 | nibble, which nothing equals
  // that has this nibble: a table that one byte shuffle can look up.
  uint8_t byLowNibble[16] = {};
  // The bits in which members differ. When the members are every value
  // that these bits can make (`cube`), a turned character passes exactly
  // when (it & ~freeBits) == (members[0] & ~freeBits): one compare.
  uint8_t freeBits = 0;
  bool cube = false;
  // Every hex digit passes: the place lets any character through.
  bool any = false;
  // The place for a vector compare, which leaves out the fold bit that
  // every member has: a character c passes when c & vectorMask equals
  // lanes[0] (a cube, whose lanes are all the same, or any character) or
  // lanes[(c & vectorMask) & 0xF] (any other place).
  uint8_t vectorMask = 0;
  uint8_t lanes[16] = {};
};

// The distances from a line's start to its low address digits, farthest
// first: 2 * address bytes, for every width that a location fits in.
struct DigitLeads {
  size_t count = 0;
  size_t leads[3] = {};
};

// What a scan looks for: the four places of the low digits, from the most
// significant, and the leads where a line feed must stand one character
// before, where a line can start that has its low digits there.
struct CandidatePattern {
  DigitPlace places[4];
  DigitLeads leads;
  bool near = false;  // a near pattern: its scan counts lines
  // Bit k of a character's class: it passes at place k; bit 4: it ends
  // the text. For scans that look a character up at a time.
  std::array<uint8_t, 256> classes{};
  // Bit k: place k is one masked compare (a cube, or any character).
  unsigned cubes = 0;
};

// The pattern of the candidate scan: the low digits of the locations of `set`.
CandidatePattern makeLocationPattern(const LocationSet& set);
// The pattern of the near scan: the low digits of an address at or up to a
// line's most data bytes below a location of `set`.
CandidatePattern makeNearPattern(const LocationSet& set);

// The leads of the widths that the locations of `set` fit in.
DigitLeads makeDigitLeads(const LocationSet& set);

// How far before a candidate its line's reading looks: to the character
// before the line's start of the widest type. The near scans read as far back.
constexpr size_t kCandidateReach = 2 * 4 + 1;

// A scan for `pattern`: a place is a candidate when its four characters
// pass the pattern's places and a line feed stands one of its leads, and
// one more, before it. Scans of a near pattern count lines into `*tally`.
using CandidateScan = size_t (*)(const CandidatePattern& pattern, const char* text,
                                 size_t from, size_t end, uint32_t* marks, LineTally* tally);

// The scan of each instruction set. They give the same marks and counts.
size_t scanCandidatesScalar(const CandidatePattern& pattern, const char* text, size_t from,
                            size_t end, uint32_t* marks, LineTally* tally);
size_t scanCandidatesSse2(const CandidatePattern& pattern, const char* text, size_t from,
                          size_t end, uint32_t* marks, LineTally* tally);
size_t scanCandidatesAvx2(const CandidatePattern& pattern, const char* text, size_t from,
                          size_t end, uint32_t* marks, LineTally* tally);

// The scan of one instruction set, with its name.
struct CandidateScanner {
  const char* name;
  CandidateScan scan;
};

// Every instruction set's scan that this processor can run, the fastest last.
std::vector<CandidateScanner> availableCandidateScanners();

// The fastest scan this processor can run, chosen once.
const CandidateScanner& fastestCandidateScanner();

#endif  // FWVER_IMAGE_SREC_SREC_CANDIDATES_H_
