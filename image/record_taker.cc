/*
 * Gathers a version in one of two ways: decide() writes it to the caller's ImageRead at once,
 * while by address the verdict waits for conclude().
 */
#include "image/record_taker.h"

#include <algorithm>

RecordTaker::RecordTaker(const ReadRequest& request, const std::string& name, ImageRead* read)
    : set_(request.locations()), name_(name), read_(read),
      missed_(request.detail == Detail::kExplained ? &read->missed : nullptr),
      byAddress_(request.byAddress), fields_(request.locations()) {
  // The bounds serve locationAt's unsigned compare: with locations 0x1000 and 0x3000, address
  // 0x0FFF wraps to 0xFFFFFFFF, beyond the span 0x2000.
  for (const VersionLocation& location : set_.locations) {
    lowest_ = std::min(lowest_, location.targetAddress);
    highest_ = std::max(highest_, location.targetAddress);
  }
}

bool RecordTaker::decide(uint32_t address, uint64_t length, const uint8_t* leading,
                         RecordPosition at, RecordLimit limit) {
  if (leading != nullptr && locationAt(address) != nullptr) {
    if (auto version = decideRecord(set_, address, length, leading, name_)) {
      read_->version = *version;
      read_->address = address;
      read_->position = at;
      return true;
    }
  }
  if (missed_) missed_->noteRecord(set_, address, length, at, leading, limit);
  return false;
}

ReadEnd RecordTaker::conclude(ReadEnd end) {
  // A walk that failed or met a shrunken file keeps its end, so half-filled fields give no
  // verdict.
  if (!byAddress_ || (end != ReadEnd::kEnd && end != ReadEnd::kStopped)) return end;
  return fields_.conclude(name_, read_, missed_) ? ReadEnd::kStopped : ReadEnd::kEnd;
}
