// What reading Intel HEX text needs to know of a run's locations, made
// once per run: the patterns of the scan for the version alone and of the
// near scan of an explained reading.
#ifndef FWVER_IMAGE_IHEX_IHEX_SCAN_PLAN_H_
#define FWVER_IMAGE_IHEX_IHEX_SCAN_PLAN_H_

#include <cstddef>
#include <cstdint>

#include "image/candidate_pattern.h"
#include "image/ihex/ihex_near_lines.h"
#include "version/version_locations.h"

struct IhexScanPlan {
  LocationSet locations;
  CandidatePattern locationPattern;  // records that start at a location
  CandidatePattern nearPattern;      // also those that may cover one
  // The near pattern's lines, by tables; a field plan's location pattern's
  // too, as it has the near pattern's places.
  IhexNearLines nearLines;
  // The low 16 bits of each location's address: what an address field
  // holds under a base that is a multiple of 64 KiB.
  uint16_t lowBits[kMostLocations] = {};
  size_t count = 0;
  // How far below a location the patterns' places pass a record's address.
  uint32_t nearBelow = 255 - 1;
  // A field plan (the locations are the fields' last bytes), and how many
  // bytes below its last a field reaches: the widest field's less one.
  bool fields = false;
  uint32_t fieldReach = 0;
};

// A record that covers a location starts at most this far below it: it
// carries 255 data bytes at the most.
constexpr uint32_t kIhexMostBelow = 255 - 1;

// The plan for the locations of `set`.
IhexScanPlan makeIhexScanPlan(const LocationSet& set);

// The plan of a reading by address of `set`: both its scans pass every
// record that can hold a byte of a version field, the near one counting
// lines; its locations are the fields' last bytes (fieldEnds).
IhexScanPlan makeIhexFieldPlan(const LocationSet& set);

// Keeps of the `count` marks of a scan of `text` (up to `end`) for the
// plan's location pattern (`near`: its near pattern) those whose address
// field holds, exactly, a location's low bits (near: or, for a data
// record, lies less than the record's count of data bytes below them, so
// that the record covers the location), and those that a look at cannot
// yet drop: a record that may set the base, the text's end, a line whose
// fields run past `end`; a field plan's scans keep, near or not, every data
// record that reaches a field's first byte. The pattern's places pass many
// more, up to the plan's nearBelow below a location. Returns how many it
// kept, in order.
size_t keepIhexMarks(const IhexScanPlan& plan, bool near, const char* text, size_t end,
                     uint32_t* marks, size_t count);

#endif  // FWVER_IMAGE_IHEX_IHEX_SCAN_PLAN_H_
