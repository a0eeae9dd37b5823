#include "image/ihex/ihex_scan_plan.h"

#include "image/address_fields.h"
#include "image/hex_digits.h"
#include "read/candidate_scan.h"

IhexScanPlan makeIhexScanPlan(const LocationSet& set) {
  // Intel HEX lines need no leads: a record's address field stands at a
  // fixed place after its ':'.
  IhexScanPlan plan;
  plan.locations = set;
  plan.locationPattern = makeCandidatePattern(set, 0, false, DigitLeads());
  plan.nearPattern = makeCandidatePattern(set, kIhexMostBelow, true, DigitLeads());
  for (const VersionLocation& location : set.locations) {
    if (plan.count < kMostLocations) plan.lowBits[plan.count++] = location.targetAddress & 0xFFFF;
  }
  return plan;
}

IhexScanPlan makeIhexFieldPlan(const LocationSet& set) {
  const LocationSet ends = fieldEnds(set);
  IhexScanPlan plan = makeIhexScanPlan(ends);
  plan.nearBelow = kIhexMostBelow + widestField(set) - 1;
  plan.locationBelow = plan.nearBelow;
  plan.locationPattern = makeCandidatePattern(ends, plan.nearBelow, false, DigitLeads());
  plan.nearPattern = makeCandidatePattern(ends, plan.nearBelow, true, DigitLeads());
  return plan;
}

size_t keepIhexMarks(const IhexScanPlan& plan, bool near, const char* text, size_t end,
                     uint32_t* marks, size_t count) {
  const uint32_t below = near ? plan.nearBelow : plan.locationBelow;
  size_t kept = 0;
  for (size_t m = 0; m < count; ++m) {
    const char* p = text + marks[m];
    // ':' CC AAAA TT: the type's second digit, the last that a look needs.
    bool keep = *p == kTextEnd || marks[m] + 9 > end || (p[8] >= '1' && p[8] <= '7');
    if (!keep) {
      uint32_t field = 0;
      bool digits = true;
      for (int k = 3; k < 7; ++k) {
        const uint8_t digit = hex_digits::kHexDigits[static_cast<uint8_t>(p[k])];
        digits &= digit != 0xFF;
        field = field << 4 | (digit & 0xF);
      }
      // A field that is no number gives no record a location could note.
      for (size_t i = 0; i < plan.count && digits && !keep; ++i) {
        keep = ((plan.lowBits[i] - field) & 0xFFFF) <= below;
      }
    }
    marks[kept] = marks[m];
    kept += keep;
  }
  return kept;
}
