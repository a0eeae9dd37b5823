// Finds, across a whole block of S-record text at once, the few places where
// a line that starts at a version location can have its low address digits,
// so that only the lines around them are read.
//
// A line of three address bytes has the four low digits of its address at
// characters 6 to 9, one of four address bytes at 8 to 11. A candidate is a
// place whose four characters can spell the low 16 bits of a location's
// address, in either letter case: a necessary condition, never the last
// word; the line around it is decoded in full.
//
// The near scans, for a reading that explains a missing version, mark the
// places where a line can have its low address digits when it starts at a
// location or up to a line's most data bytes below one, so that it may
// cover the location; a line feed must stand before such a line's start.
#ifndef FWVER_IMAGE_SREC_CANDIDATES_H_
#define FWVER_IMAGE_SREC_CANDIDATES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/candidate_scan.h"
#include "image/srecord_line.h"
#include "version/version_locations.h"

// The characters that pass at one of the four places of the low digits. A
// character c is first turned into (c | fold) & mask; it passes when that
// is one of `members`, which are turned the same way.
struct DigitPlace {
  uint8_t fold;  // 0x20 where a letter can stand: folds its case
  uint8_t mask;  // 0xAF where a digit and a letter share a low nibble
  uint8_t count;
  uint8_t members[16];
  // The member with each low nibble, or 0x80 | nibble, which nothing equals
  // that has this nibble: a table that one byte shuffle can look up.
  uint8_t byLowNibble[16];
  // The bits in which members differ. When the members are every value
  // that these bits can make (`cube`), a turned character passes exactly
  // when (it & ~freeBits) == (members[0] & ~freeBits): one compare.
  uint8_t freeBits;
  bool cube;
  // Every hex digit passes: the place is not looked at, and lets any
  // character through.
  bool any;
};

// The four places of the low digits, from the most significant.
struct LowDigitPattern {
  DigitPlace places[4];
};

namespace srec_candidates_internal {

// Distinct characters.
struct CharacterSet {
  int count = 0;
  uint8_t characters[16] = {};

  constexpr void add(uint8_t c) {
    for (int i = 0; i < count; ++i) {
      if (characters[i] == c) return;
    }
    characters[count++] = c;
  }
};

// The lower-case hex digits that the locations' low 16 bits have at place k.
constexpr CharacterSet locationDigitsAt(int k) {
  CharacterSet digits;
  for (const VersionLocation& location : versionLocations) {
    const uint32_t value = location.targetAddress >> (12 - 4 * k) & 0xF;
    digits.add(static_cast<uint8_t>("0123456789abcdef"[value]));
  }
  return digits;
}

// The place that passes `digits` in either letter case.
constexpr DigitPlace makeDigitPlace(const CharacterSet& digits) {
  DigitPlace place{};
  place.mask = 0xFF;
  for (int i = 0; i < digits.count; ++i) {
    const uint8_t c = digits.characters[i];
    if (c >= 'a' && c <= 'f') place.fold = 0x20;
    for (int j = 0; j < i; ++j) {
      if ((c & 0xF) == (digits.characters[j] & 0xF)) place.mask = 0xAF;
    }
  }
  CharacterSet members;
  for (int i = 0; i < digits.count; ++i) {
    members.add(static_cast<uint8_t>((digits.characters[i] | place.fold) & place.mask));
  }
  for (int n = 0; n < 16; ++n) place.byLowNibble[n] = static_cast<uint8_t>(0x80 | n);
  int freeCount = 0;
  for (int i = 0; i < members.count; ++i) {
    const uint8_t member = members.characters[i];
    place.members[place.count++] = member;
    place.byLowNibble[member & 0xF] = member;
    place.freeBits = static_cast<uint8_t>(place.freeBits | (member ^ members.characters[0]));
  }
  for (int bit = 0; bit < 8; ++bit) freeCount += place.freeBits >> bit & 1;
  place.cube = place.count == 1 << freeCount;
  place.any = digits.count == 16;
  return place;
}

constexpr LowDigitPattern makeLowDigitPattern() {
  LowDigitPattern pattern{};
  for (int k = 0; k < 4; ++k) pattern.places[k] = makeDigitPlace(locationDigitsAt(k));
  return pattern;
}

// The lower-case hex digits that place k of the low 16 bits has in the
// address of a line that starts at a location or may cover one.
constexpr CharacterSet nearDigitsAt(int k) {
  CharacterSet digits;
  for (const VersionLocation& location : versionLocations) {
    for (uint32_t below = 0; below < kSRecordMostDataBytes; ++below) {
      const uint32_t value = (location.targetAddress - below) >> (12 - 4 * k) & 0xF;
      digits.add(static_cast<uint8_t>("0123456789abcdef"[value]));
    }
  }
  return digits;
}

constexpr LowDigitPattern makeNearDigitPattern() {
  LowDigitPattern pattern{};
  for (int k = 0; k < 4; ++k) pattern.places[k] = makeDigitPlace(nearDigitsAt(k));
  return pattern;
}

// The distances from a line's start to its low address digits, farthest
// first: 2 * address bytes, for every width that a location fits in.
struct DigitLeads {
  size_t count = 0;
  size_t leads[4] = {};
};

constexpr DigitLeads makeDigitLeads() {
  DigitLeads result;
  for (size_t bytes = 4; bytes >= 2; --bytes) {
    bool used = false, fits = false;
    for (const SRecordAddressSize& row : sRecordAddressSizes) used |= row.addressBytes == bytes;
    for (const VersionLocation& location : versionLocations) {
      fits |= location.targetAddress >> (8 * bytes - 1) >> 1 == 0;
    }
    if (used && fits) result.leads[result.count++] = 2 * bytes;
  }
  return result;
}

}  // namespace srec_candidates_internal

inline constexpr LowDigitPattern kLowDigitPattern =
    srec_candidates_internal::makeLowDigitPattern();
inline constexpr LowDigitPattern kNearDigitPattern =
    srec_candidates_internal::makeNearDigitPattern();
inline constexpr srec_candidates_internal::DigitLeads kDigitLeads =
    srec_candidates_internal::makeDigitLeads();

// How far before a candidate its line's reading looks: to the character
// before the line's start. The near scans read as far back.
constexpr size_t kCandidateReach = kDigitLeads.leads[0] + 1;

// The candidate scan for each instruction set: a place is a candidate when
// its four characters pass kLowDigitPattern. They give the same marks, and
// count no lines.
size_t scanCandidatesScalar(const char* text, size_t from, size_t end, uint32_t* marks,
                            uint64_t* lineFeeds);
size_t scanCandidatesSse2(const char* text, size_t from, size_t end, uint32_t* marks,
                          uint64_t* lineFeeds);
size_t scanCandidatesAvx2(const char* text, size_t from, size_t end, uint32_t* marks,
                          uint64_t* lineFeeds);

// The near scan for each instruction set: a place is a candidate when its
// four characters pass kNearDigitPattern and a line feed stands one of
// kDigitLeads, and one more, before it. They read text from kCandidateReach
// before `from`, give the same marks and count lines.
size_t scanNearCandidatesScalar(const char* text, size_t from, size_t end, uint32_t* marks,
                                uint64_t* lineFeeds);
size_t scanNearCandidatesSse2(const char* text, size_t from, size_t end, uint32_t* marks,
                              uint64_t* lineFeeds);
size_t scanNearCandidatesAvx2(const char* text, size_t from, size_t end, uint32_t* marks,
                              uint64_t* lineFeeds);

// The scans of one instruction set, with its name.
struct CandidateScanner {
  const char* name;
  CandidateScan scan;
  CandidateScan nearScan;
};

// Every instruction set's scans that this processor can run, the fastest last.
std::vector<CandidateScanner> availableCandidateScanners();

// The fastest scans this processor can run, chosen once.
const CandidateScanner& fastestCandidateScanner();

#endif  // FWVER_IMAGE_SREC_CANDIDATES_H_
