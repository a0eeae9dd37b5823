// What a candidate scan does: it marks, across a block of text at once, the
// few places that a reading must look at more closely, and where the text
// ends. CandidateLineReader runs one over a file.
#ifndef FWVER_IMAGE_CANDIDATE_SCAN_H_
#define FWVER_IMAGE_CANDIDATE_SCAN_H_

#include <cstddef>
#include <cstdint>

// The byte that ends a text file. Every scan reports it too.
constexpr char kTextEnd = 0x1A;

// Bytes past `end` that a scan may read (and ignore).
constexpr size_t kScanOverread = 128;

// Room for marks that a scan may write past the last one it counts.
constexpr size_t kMarkSlack = 4;

// Writes to `marks`, in order, every candidate place p in [from, end) of
// `text`, and the first p that holds kTextEnd, after which it stops.
// Returns how many it wrote; `marks` has room for end - from + kMarkSlack.
// Reads text[from, end + kScanOverread). A scan that counts lines adds to
// `*lineFeeds` the line feeds of the places it went over, those before the
// kTextEnd where it stops; any other leaves it as it is.
using CandidateScan = size_t (*)(const char* text, size_t from, size_t end,
                                 uint32_t* marks, uint64_t* lineFeeds);

#endif  // FWVER_IMAGE_CANDIDATE_SCAN_H_
