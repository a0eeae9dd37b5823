// The candidate scans in plain C++, for any processor: one table look-up per
// character, the classes of four characters side by side in one word.
#include <array>

#include "image/srec_candidates.h"

namespace {

// Bit k of a character's class: it passes at place k of `pattern`; bit 4:
// it ends the text.
constexpr uint32_t kTextEndClass = 0x10;
constexpr uint32_t kAllPlaces = 0x08040201;  // place k's bit in byte k

constexpr std::array<uint8_t, 256> classesOf(const LowDigitPattern& pattern) {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 4; ++k) {
      const DigitPlace& place = pattern.places[k];
      if (place.any) classes[c] |= static_cast<uint8_t>(1 << k);
      const uint8_t turned = static_cast<uint8_t>((c | place.fold) & place.mask);
      for (int i = 0; i < place.count; ++i) {
        if (place.members[i] == turned) classes[c] |= static_cast<uint8_t>(1 << k);
      }
    }
  }
  classes[static_cast<uint8_t>(kTextEnd)] |= kTextEndClass;
  return classes;
}

constexpr std::array<uint8_t, 256> kLocationClasses = classesOf(kLowDigitPattern);
constexpr std::array<uint8_t, 256> kNearClasses = classesOf(kNearDigitPattern);

// Whether a line feed stands one character before a line start at one of
// the leads before `p`.
bool lineFeedBeforeALead(const char* text, size_t p) {
  bool found = false;
  for (size_t i = 0; i < kDigitLeads.count; ++i) {
    found |= text[p - kDigitLeads.leads[i] - 1] == '\n';
  }
  return found;
}

// The scan with the classes of `classes`; `anchored`, a candidate also
// needs a line feed at a lead's distance, and the scan counts lines.
size_t scan(const std::array<uint8_t, 256>& classes, bool anchored, const char* text,
            size_t from, size_t end, uint32_t* marks, uint64_t* lineFeeds) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t count = 0;
  // Byte j of `window` holds the class of the character at p + j.
  uint32_t window = 0;
  for (size_t j = 0; j < 3; ++j) window |= uint32_t{classes[bytes[from + j]]} << (8 * (j + 1));
  uint64_t feeds = 0;
  for (size_t p = from; p < end; ++p) {
    window = window >> 8 | uint32_t{classes[bytes[p + 3]]} << 24;
    feeds += text[p] == '\n';
    const bool candidate =
        (window & kAllPlaces) == kAllPlaces && (!anchored || lineFeedBeforeALead(text, p));
    if (candidate || (window & kTextEndClass) != 0) {
      marks[count++] = static_cast<uint32_t>(p);
      if ((window & kTextEndClass) != 0) break;
    }
  }
  if (anchored) *lineFeeds += feeds;
  return count;
}

}  // namespace

size_t scanCandidatesScalar(const char* text, size_t from, size_t end, uint32_t* marks,
                            uint64_t* lineFeeds) {
  return scan(kLocationClasses, false, text, from, end, marks, lineFeeds);
}

size_t scanNearCandidatesScalar(const char* text, size_t from, size_t end, uint32_t* marks,
                                uint64_t* lineFeeds) {
  return scan(kNearClasses, true, text, from, end, marks, lineFeeds);
}
