// What a candidate scan looks for in a line-based text image: the four
// hex digits of a record's address that can spell the low 16 bits of a
// location's address, in either letter case, each place a set of
// characters that one vector compare or one table look-up can test. Both
// text formats' scans take it; each format says where in a line the
// digits stand.
#ifndef FWVER_IMAGE_CANDIDATE_PATTERN_H_
#define FWVER_IMAGE_CANDIDATE_PATTERN_H_

#include <array>
#include <cstddef>
#include <cstdint>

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

// The lead from which a line's address digits stand before its low ones:
// a line of three or four address bytes has the digits of address bits 23
// to 16 just before them, one of two bytes its count.
constexpr size_t kHighDigitsLead = 6;

// What a scan looks for: the four places of the low digits, from the most
// significant, and (for S-record text) the leads where a line feed must
// stand one character before, where a line can start that has its low
// digits there.
struct CandidatePattern {
  DigitPlace places[4];
  DigitLeads leads;
  bool near = false;  // a near pattern: its scan counts lines
  // With `fieldLines`, a line at a lead must also be a data line of its
  // address width (the type character '1', '2' or '3' after its 'S'), and
  // one at a lead of kHighDigitsLead or more pass highPlaces with the two
  // characters before its low digits: the digits of address bits 23 to 20
  // and 19 to 16.
  DigitPlace highPlaces[2];
  bool fieldLines = false;
  // Bit k of a character's class: it passes at place k; bit 4: it ends
  // the text; bits 5 and 6: it passes at high place 0 or 1. For scans
  // that look a character up at a time.
  std::array<uint8_t, 256> classes{};
  // Bit k: place k is one masked compare (a cube, or any character).
  unsigned cubes = 0;
};

// The pattern whose place k passes the digits at place k of the low 16 bits
// of each address from a location of `set` down to `below` under it, in
// either letter case; `near`: its scans count lines.
CandidatePattern makeCandidatePattern(const LocationSet& set, uint32_t below, bool near,
                                      const DigitLeads& leads);

// The data line type character of a line whose low address digits stand
// `lead` characters in: '1', '2' or '3'.
constexpr char dataTypeOfLead(size_t lead) { return static_cast<char>('0' + lead / 2 - 1); }

// Narrows `pattern` (not a near one) to the data lines whose address digits
// may be those of an address from a location of `set` down to `below`
// under it: it checks the type and the high digits (fieldLines), the high
// places passing the digits of address bits 23 to 16 in either letter case.
void keepFieldLines(const LocationSet& set, uint32_t below, CandidatePattern* pattern);

#endif  // FWVER_IMAGE_CANDIDATE_PATTERN_H_
