#include "image/ihex/ihex_scan_plan.h"

namespace {

// A record that covers a location starts at most this far below it: it
// carries 255 data bytes at the most.
constexpr uint32_t kMostBelow = 255 - 1;

}  // namespace

IhexScanPlan makeIhexScanPlan(const LocationSet& set) {
  // Intel HEX lines need no leads: a record's address field stands at a
  // fixed place after its ':'.
  return {set, makeCandidatePattern(set, 0, false, DigitLeads()),
          makeCandidatePattern(set, kMostBelow, true, DigitLeads())};
}
