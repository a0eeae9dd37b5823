// What reading S-record text needs to know of a run's locations, made once
// per run: the patterns of both scans, and the looks that
// check a marked line's start and address a word at a time.
#ifndef FWVER_IMAGE_SREC_SREC_SCAN_PLAN_H_
#define FWVER_IMAGE_SREC_SREC_SCAN_PLAN_H_

#include <cstddef>
#include <cstdint>

#include "image/srec/srec_candidates.h"
#include "image/srec/srecord_line.h"
#include "version/version_locations.h"

// The locations' addresses as a line with `lead` / 2 address bytes writes
// them from its fifth character: lower-case hex digits, read as a
// little-endian word of `lead` characters, kept in a table that one
// multiplication picks a slot of.
struct AddressTexts {
  static constexpr size_t kSlots = 64;
  uint64_t mask = 0;        // the word's first `lead` characters
  uint64_t multiplier = 0;  // sends each address to a slot of its own
  uint64_t slots[kSlots] = {};  // 0 where none: no word of characters is 0

  size_t slotOf(uint64_t word) const { return static_cast<size_t>((word * multiplier) >> 58); }
};

// What a line whose low address digits stand `lead` characters in has from
// the character before it on: a line feed, an 'S' and a type of that many
// address digits, as a little-endian word of three characters. The bits in
// which such types differ are left out: a look that lets a few other
// characters through, never one of those types out.
struct LineStart {
  uint64_t mask = 0;
  uint64_t value = 0;
};

struct SrecScanPlan {
  LocationSet locations;
  CandidatePattern locationPattern;  // the scan for the version alone
  CandidatePattern nearPattern;      // the scan of an explained reading
  DigitLeads leads;
  AddressTexts addressTexts[3];  // for each of `leads`
  LineStart lineStarts[3];       // for each of `leads`
  // How far below a location the near scan passes a line's address.
  uint32_t nearBelow = kSRecordMostDataBytes - 1;
  // A field plan's: how many bytes below its last a field reaches (the
  // widest field's less one), which a line need not reach.
  uint32_t fieldReach = 0;
  // The same for an explained reading, any character taken as the type:
  // a line whose type is no hex digit is named when it stands at a
  // location.
  LineStart nearLineStarts[3];
};

// The plan for `set` (at most kMostLocations); a run makes it once
// (RunPlans).
SrecScanPlan makeSrecScanPlan(const LocationSet& set);

// The plan of a reading by address of `set`: both its scans pass every
// line that can hold a byte of a version field, the near one counting
// lines; its locations are the fields' last bytes (fieldEnds).
SrecScanPlan makeSrecFieldPlan(const LocationSet& set);

#endif  // FWVER_IMAGE_SREC_SREC_SCAN_PLAN_H_
