// What a candidate scan does: it marks, across a block of text at once, the
// few places that a reading must look at more closely, and where the text
// ends. TextReader runs one over a file.
#ifndef FWVER_READ_CANDIDATE_SCAN_H_
#define FWVER_READ_CANDIDATE_SCAN_H_

#include <cstddef>
#include <cstdint>

// The byte that ends a text file. Every scan reports it too.
constexpr char kTextEnd = 0x1A;

// Bytes past `end` that a scan may read (and ignore).
constexpr size_t kScanOverread = 128;

// Room for marks that a scan may write past the last one it counts.
constexpr size_t kMarkSlack = 4;

// How far past a place the characters reach that decide whether a scan
// marks it: a reading that scans a block before the next is read leaves
// the block's last ones for later.
constexpr size_t kScanLookAhead = 64;

// What a scan that counts lines counts of the places it goes over, up to
// the kTextEnd where it stops.
struct LineTally {
  uint64_t lineFeeds = 0;
  bool recordLine = false;  // a line that starts as the format's records do ('S', ':')
};

// A scan writes to `marks`, in order, every candidate place p in [from,
// end) of a text, and the first p that holds kTextEnd, after which it
// stops. It returns how many it wrote; `marks` has room for end - from +
// kMarkSlack. It reads text[from - its reach, end + kScanOverread). A scan
// that counts lines adds what it went over to a LineTally; any other
// leaves it as it is.

#endif  // FWVER_READ_CANDIDATE_SCAN_H_
