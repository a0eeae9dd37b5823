#include "image/candidate_pattern.h"

#include "read/candidate_scan.h"

namespace {

// Distinct characters.
struct CharacterSet {
  int count = 0;
  uint8_t characters[16] = {};

  void add(uint8_t c) {
    for (int i = 0; i < count; ++i) {
      if (characters[i] == c) return;
    }
    characters[count++] = c;
  }
};

uint8_t lowerHexDigit(uint32_t value) {
  return static_cast<uint8_t>("0123456789abcdef"[value & 0xF]);
}

// The place that passes `digits` in either letter case.
DigitPlace makeDigitPlace(const CharacterSet& digits) {
  DigitPlace place;
  for (int i = 0; i < digits.count; ++i) {
    const uint8_t c = digits.characters[i];
    if (c >= 'a' && c <= 'f') place.fold = 0x20;
    for (int j = 0; j < i; ++j) {
      if ((c & 0xF) == (digits.characters[j] & 0xF)) place.mask = 0xAF;
    }
  }
  CharacterSet members;
  for (int i = 0; i < digits.count; ++i) {
    members.add(static_cast<uint8_t>((digits.characters[i] | place.fold) & place.mask));
  }
  for (int n = 0; n < 16; ++n) place.byLowNibble[n] = static_cast<uint8_t>(0x80 | n);
  int freeCount = 0;
  for (int i = 0; i < members.count; ++i) {
    const uint8_t member = members.characters[i];
    place.members[place.count++] = member;
    place.byLowNibble[member & 0xF] = member;
    place.freeBits = static_cast<uint8_t>(place.freeBits | (member ^ members.characters[0]));
  }
  for (int bit = 0; bit < 8; ++bit) freeCount += place.freeBits >> bit & 1;
  place.cube = place.count == 1 << freeCount;
  place.any = digits.count == 16;
  const uint8_t unfolded = static_cast<uint8_t>(place.mask & ~place.fold);
  if (place.any || place.cube) {
    // Any character passes a place of every digit: nothing is compared.
    const uint8_t fixedBits = place.any ? 0 : static_cast<uint8_t>(~place.freeBits);
    place.vectorMask = static_cast<uint8_t>(unfolded & fixedBits);
    for (uint8_t& lane : place.lanes) lane = place.members[0] & place.vectorMask;
  } else {
    place.vectorMask = unfolded;
    for (int n = 0; n < 16; ++n) {
      const uint8_t entry = place.byLowNibble[n];
      place.lanes[n] = entry & 0x80 ? entry : static_cast<uint8_t>(entry & ~place.fold);
    }
  }
  return place;
}

// The place that passes the digit at bits `shift` + 3 to `shift` of each
// address from a location of `set` down to `below` under it.
DigitPlace placeOfDigit(const LocationSet& set, uint32_t below, int shift) {
  CharacterSet digits;
  for (const VersionLocation& location : set.locations) {
    for (uint32_t step = 0; step <= below && digits.count < 16; ++step) {
      digits.add(lowerHexDigit((location.targetAddress - step) >> shift));
    }
  }
  return makeDigitPlace(digits);
}

// Whether the character `c` passes at `place`.
bool passesAt(const DigitPlace& place, int c) {
  const uint8_t turned = static_cast<uint8_t>((c | place.fold) & place.mask);
  bool passes = place.any;
  for (int i = 0; i < place.count; ++i) passes |= place.members[i] == turned;
  return passes;
}

}  // namespace

CandidatePattern makeCandidatePattern(const LocationSet& set, uint32_t below, bool near,
                                      const DigitLeads& leads) {
  CandidatePattern pattern;
  for (int k = 0; k < 4; ++k) {
    pattern.places[k] = placeOfDigit(set, below, 12 - 4 * k);
    const DigitPlace& place = pattern.places[k];
    if (place.cube || place.any) pattern.cubes |= 1u << k;
  }
  pattern.leads = leads;
  pattern.near = near;
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 4; ++k) {
      if (passesAt(pattern.places[k], c)) pattern.classes[c] |= static_cast<uint8_t>(1 << k);
    }
  }
  pattern.classes[static_cast<uint8_t>(kTextEnd)] |= 0x10;
  return pattern;
}

void keepFieldLines(const LocationSet& set, uint32_t below, CandidatePattern* pattern) {
  for (int k = 0; k < 2; ++k) {
    pattern->highPlaces[k] = placeOfDigit(set, below, 20 - 4 * k);
    for (int c = 0; c < 256; ++c) {
      if (passesAt(pattern->highPlaces[k], c)) {
        pattern->classes[c] |= static_cast<uint8_t>(0x20 << k);
      }
    }
  }
  pattern->fieldLines = true;
}
