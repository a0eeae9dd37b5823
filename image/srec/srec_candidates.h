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
// A field plan's location scan (keepFieldLines) also wants a data line's
// type behind the line feed and the digits of address bits 23 to 16 just
// before the low ones, for a line of three or four address bytes.
//
// The patterns are made at run time from the locations of the run, once.
#ifndef FWVER_IMAGE_SREC_SREC_CANDIDATES_H_
#define FWVER_IMAGE_SREC_SREC_CANDIDATES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/candidate_pattern.h"
#include "read/candidate_scan.h"
#include "version/version_locations.h"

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
