#include "image/srec/srec_scan_plan.h"

#include <algorithm>
#include <vector>

#include "image/address_fields.h"

#include "image/srec/srecord_line.h"

namespace {

AddressTexts addressTexts(const LocationSet& set, size_t lead) {
  std::vector<uint64_t> words;
  for (const VersionLocation& location : set.locations) {
    if (location.targetAddress >> (4 * lead - 1) >> 1 != 0) continue;  // needs more digits
    uint64_t word = 0;
    for (size_t digit = 0; digit < lead; ++digit) {
      const uint32_t value = location.targetAddress >> (4 * (lead - 1 - digit)) & 0xF;
      word |= uint64_t{static_cast<uint8_t>("0123456789abcdef"[value])} << (8 * digit);
    }
    words.push_back(word);
  }
  AddressTexts texts;
  texts.mask = lead >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * lead)) - 1;
  for (uint64_t odd = 1;; odd += 2) {
    texts.multiplier = 0x9E3779B97F4A7C15 * odd;
    bool distinct = true;
    for (size_t i = 0; i < words.size() && distinct; ++i) {
      for (size_t j = 0; j < i; ++j) distinct &= texts.slotOf(words[i]) != texts.slotOf(words[j]);
    }
    if (distinct) break;
  }
  for (uint64_t word : words) texts.slots[texts.slotOf(word)] = word;
  return texts;
}

LineStart lineStart(size_t lead) {
  int first = -1;
  uint8_t freeBits = 0;
  for (int c = 0; c < 256; ++c) {
    if (2 * srecord_internal::kAddressBytesByTypeChar[c] != lead) continue;
    if (first < 0) first = c;
    freeBits = static_cast<uint8_t>(freeBits | (c ^ first));
  }
  const uint64_t fixedBits = static_cast<uint8_t>(~freeBits);
  return {0xFFFF | fixedBits << 16, '\n' | uint64_t{'S'} << 8 | (first & fixedBits) << 16};
}

// Sets the leads of `plan` and the looks that each of them needs.
void takeLeads(const DigitLeads& leads, SrecScanPlan* plan) {
  plan->leads = leads;
  for (size_t i = 0; i < leads.count; ++i) {
    plan->addressTexts[i] = addressTexts(plan->locations, leads.leads[i]);
    plan->lineStarts[i] = lineStart(leads.leads[i]);
    plan->nearLineStarts[i] = {0xFFFF, '\n' | uint64_t{'S'} << 8};
  }
}

}  // namespace

SrecScanPlan makeSrecScanPlan(const LocationSet& set) {
  SrecScanPlan plan;
  plan.locations = set;
  plan.locationPattern = makeLocationPattern(set);
  plan.nearPattern = makeNearPattern(set);
  takeLeads(makeDigitLeads(set), &plan);
  return plan;
}

SrecScanPlan makeSrecFieldPlan(const LocationSet& set) {
  const LocationSet ends = fieldEnds(set);
  SrecScanPlan plan = makeSrecScanPlan(ends);
  plan.fieldReach = widestField(set) - 1;
  plan.nearBelow = kSRecordMostDataBytes - 1 + plan.fieldReach;
  // A line that holds a field's bytes may start below its end in fewer
  // address digits (an S1 line just under 0x10000): the leads are those of
  // the lowest such starts.
  LocationSet lowest = ends;
  for (VersionLocation& end : lowest.locations) {
    end.targetAddress -= std::min(end.targetAddress, plan.nearBelow);
  }
  takeLeads(makeDigitLeads(lowest), &plan);
  plan.locationPattern = makeCandidatePattern(ends, plan.nearBelow, false, plan.leads);
  // Most lines of a large image lie far from every field, many of them
  // with low digits that one near a field has: their types and high
  // digits tell.
  keepFieldLines(ends, plan.nearBelow, &plan.locationPattern);
  plan.nearPattern = makeCandidatePattern(ends, plan.nearBelow, true, plan.leads);
  return plan;
}
