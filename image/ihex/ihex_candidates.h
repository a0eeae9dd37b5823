// Finds, across a whole block of Intel HEX text at once, the few lines that
// a reading of the version must decode: the records of types 01, 02 and 04,
// which end the file or set the base of the addresses after them, and the
// lines whose address field can spell the low 16 bits of a location's
// address (CandidatePattern). A mark is the
// offset of a ':' that may start such a line; the reader checks that a line
// starts there. Without a pattern, every line that starts with ':' is
// marked. Without a pattern, and with a near one, lines are counted.
#ifndef FWVER_IMAGE_IHEX_IHEX_CANDIDATES_H_
#define FWVER_IMAGE_IHEX_IHEX_CANDIDATES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/candidate_pattern.h"
#include "read/candidate_scan.h"

// How far before a mark a scan and a reading look: to the line feed
// before the line's start.
constexpr size_t kIhexReach = 1;

// A scan for `pattern`, or for every line when it is null; then, and for
// a near pattern, it counts lines into `*tally`. It reads text[from - kIhexReach, end +
// kScanOverread).
using IhexScan = size_t (*)(const CandidatePattern* pattern, const char* text, size_t from,
                            size_t end, uint32_t* marks, LineTally* tally);

// The scan of each instruction set. They give the same marks and counts.
size_t scanIhexScalar(const CandidatePattern* pattern, const char* text, size_t from, size_t end,
                      uint32_t* marks, LineTally* tally);
size_t scanIhexAvx2(const CandidatePattern* pattern, const char* text, size_t from, size_t end,
                    uint32_t* marks, LineTally* tally);

// The scan of one instruction set, with its name.
struct IhexScanner {
  const char* name;
  IhexScan scan;
};

// Every instruction set's scan that this processor can run, the fastest last.
std::vector<IhexScanner> availableIhexScanners();

// The fastest scan this processor can run.
const IhexScanner& fastestIhexScanner();

#endif  // FWVER_IMAGE_IHEX_IHEX_CANDIDATES_H_
