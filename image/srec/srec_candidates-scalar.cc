// The candidate scan in plain C++, for any processor: one table look-up per
// character, the classes of four characters side by side in one word.
#include "image/srec/srec_candidates.h"

namespace {

constexpr uint32_t kTextEndClass = 0x10;
constexpr uint32_t kAllPlaces = 0x08040201;  // place k's bit in byte k

// Whether the line that starts `lead` characters before `p`, one after a
// line feed, is one of those that `pattern` keeps of its field lines: a
// data line of that address width whose high digits pass, where it has them.
bool keepsFieldLine(const CandidatePattern& pattern, const char* text, size_t p, size_t lead) {
  const auto& classes = pattern.classes;
  return text[p - lead + 1] == dataTypeOfLead(lead) &&
         (lead < kHighDigitsLead || ((classes[static_cast<uint8_t>(text[p - 2])] & 0x20) != 0 &&
                                     (classes[static_cast<uint8_t>(text[p - 1])] & 0x40) != 0));
}

// Whether a line feed stands one character before a line start at one of
// the pattern's leads before `p`, of a line that the pattern keeps.
bool lineFeedBeforeALead(const CandidatePattern& pattern, const char* text, size_t p) {
  bool found = false;
  for (size_t i = 0; i < pattern.leads.count; ++i) {
    const size_t lead = pattern.leads.leads[i];
    found |= text[p - lead - 1] == '\n' &&
             (!pattern.fieldLines || keepsFieldLine(pattern, text, p, lead));
  }
  return found;
}

}  // namespace

size_t scanCandidatesScalar(const CandidatePattern& pattern, const char* text, size_t from,
                            size_t end, uint32_t* marks, LineTally* tally) {
  const auto& classes = pattern.classes;
  const bool near = pattern.near;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t count = 0;
  // Byte j of `window` holds the class of the character at p + j.
  uint32_t window = 0;
  for (size_t j = 0; j < 3; ++j) window |= uint32_t{classes[bytes[from + j]]} << (8 * (j + 1));
  LineTally seen;
  for (size_t p = from; p < end; ++p) {
    window = window >> 8 | uint32_t{classes[bytes[p + 3]]} << 24;
    if ((window & kTextEndClass) != 0) {
      marks[count++] = static_cast<uint32_t>(p);
      break;
    }
    seen.lineFeeds += text[p] == '\n';
    seen.recordLine |= text[p] == 'S' && text[p - 1] == '\n';
    if ((window & kAllPlaces) == kAllPlaces &&
        lineFeedBeforeALead(pattern, text, p)) {
      marks[count++] = static_cast<uint32_t>(p);
    }
  }
  if (near) {
    tally->lineFeeds += seen.lineFeeds;
    tally->recordLine |= seen.recordLine;
  }
  return count;
}
