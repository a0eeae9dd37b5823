#include "image/ihex/ihex_scan_plan.h"

#include <algorithm>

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
  plan.nearLines = makeIhexNearLines(plan.lowBits, plan.count, 0);
  return plan;
}

IhexScanPlan makeIhexFieldPlan(const LocationSet& set) {
  const LocationSet ends = fieldEnds(set);
  IhexScanPlan plan = makeIhexScanPlan(ends);
  plan.nearBelow = kIhexMostBelow + widestField(set) - 1;
  plan.fields = true;
  plan.fieldReach = widestField(set) - 1;
  plan.locationPattern = makeCandidatePattern(ends, plan.nearBelow, false, DigitLeads());
  plan.nearPattern = makeCandidatePattern(ends, plan.nearBelow, true, DigitLeads());
  plan.nearLines = makeIhexNearLines(plan.lowBits, plan.count, plan.fieldReach);
  return plan;
}

size_t keepIhexMarks(const IhexScanPlan& plan, bool near, const char* text, size_t end,
                     uint32_t* marks, size_t count) {
  size_t kept = 0;
  for (size_t m = 0; m < count; ++m) {
    // One look at every mark, without a branch on the text: a third of a
    // near scan's marks are kept.
    const char* p = text + marks[m];
    // The count and the address field; ':' CC AAAA TT. A scan may read the
    // characters after a mark at its end, or at the text's end.
    uint32_t header = 0;
    bool digits = true;
    for (int k = 1; k < 7; ++k) {
      const uint8_t digit = hex_digits::kHexDigits[static_cast<uint8_t>(p[k])];
      digits &= digit != 0xFF;
      header = header << 4 | (digit & 0xF);
    }
    const uint32_t field = header & 0xFFFF;
    // A data record that a reading explains covers the location that lies
    // less than its own count above it (a record of no data bytes covers
    // none): no pattern's place knows the count, but the line does. A type
    // that is no data record's gives nothing whatever its address.
    const bool data = (p[7] == '0') & (p[8] == '0');
    // Read by address, a record that reaches a field's first byte holds
    // some of it, whether or not it reaches the field's end (the plan's
    // location).
    const uint32_t below = (near || plan.fields) && data
                               ? std::max(header >> 16, 1u) - 1 + plan.fieldReach
                               : 0;
    bool atLocation = false;
    for (size_t i = 0; i < plan.count; ++i) {
      atLocation |= ((plan.lowBits[i] - field) & 0xFFFF) <= below;
    }
    // The type's second digit is the last that a look needs; a field that
    // is no number gives no record a location could note.
    const bool keep = (*p == kTextEnd) | (marks[m] + 9 > end) | ((p[8] >= '1') & (p[8] <= '7')) |
                      (digits & atLocation);
    marks[kept] = marks[m];
    kept += keep;
  }
  return kept;
}
