#include "image/srec/srec_candidates.h"

#include "image/srec/srecord_line.h"

#if defined(FWVER_X86_64_SCANS) && defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#endif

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

// The pattern whose place k passes the digits at place k of the low 16 bits
// of each address that `below` reaches under a location of `set`.
CandidatePattern makePattern(const LocationSet& set, uint32_t below, bool near) {
  CandidatePattern pattern;
  for (int k = 0; k < 4; ++k) {
    CharacterSet digits;
    for (const VersionLocation& location : set.locations) {
      for (uint32_t step = 0; step <= below && digits.count < 16; ++step) {
        digits.add(lowerHexDigit((location.targetAddress - step) >> (12 - 4 * k)));
      }
    }
    pattern.places[k] = makeDigitPlace(digits);
    const DigitPlace& place = pattern.places[k];
    if (place.cube || place.any) pattern.cubes |= 1u << k;
  }
  pattern.leads = makeDigitLeads(set);
  pattern.near = near;
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 4; ++k) {
      const DigitPlace& place = pattern.places[k];
      const uint8_t turned = static_cast<uint8_t>((c | place.fold) & place.mask);
      bool passes = place.any;
      for (int i = 0; i < place.count; ++i) passes |= place.members[i] == turned;
      if (passes) pattern.classes[c] |= static_cast<uint8_t>(1 << k);
    }
  }
  pattern.classes[static_cast<uint8_t>(kTextEnd)] |= 0x10;
  return pattern;
}

#if defined(FWVER_X86_64_SCANS)
// Whether the processor, and the operating system, run the AVX2 scan: it
// needs AVX2 and POPCNT, which every processor with AVX2 has.
bool runsAvx2Scan() {
#if defined(_MSC_VER)
  int regs[4];
  __cpuid(regs, 1);
  const bool popcnt = (regs[2] & (1 << 23)) != 0;
  const bool osSavesAvx = (regs[2] & (1 << 27)) != 0 && (regs[2] & (1 << 28)) != 0 &&
                          (_xgetbv(0) & 0x6) == 0x6;
  if (!popcnt || !osSavesAvx) return false;
  __cpuidex(regs, 7, 0);
  return (regs[1] & (1 << 5)) != 0;
#else
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
}
#endif

}  // namespace

CandidatePattern makeLocationPattern(const LocationSet& set) {
  return makePattern(set, 0, false);
}

CandidatePattern makeNearPattern(const LocationSet& set) {
  return makePattern(set, kSRecordMostDataBytes - 1, true);
}

DigitLeads makeDigitLeads(const LocationSet& set) {
  DigitLeads result;
  for (size_t bytes = 4; bytes >= 2; --bytes) {
    bool used = false, fits = false;
    for (const SRecordAddressSize& row : sRecordAddressSizes) used |= row.addressBytes == bytes;
    for (const VersionLocation& location : set.locations) {
      fits |= location.targetAddress >> (8 * bytes - 1) >> 1 == 0;
    }
    if (used && fits) result.leads[result.count++] = 2 * bytes;
  }
  return result;
}

std::vector<CandidateScanner> availableCandidateScanners() {
  std::vector<CandidateScanner> scanners = {{"scalar", scanCandidatesScalar}};
#if defined(FWVER_X86_64_SCANS)
  scanners.push_back({"sse2", scanCandidatesSse2});
  if (runsAvx2Scan()) scanners.push_back({"avx2", scanCandidatesAvx2});
#endif
  return scanners;
}

const CandidateScanner& fastestCandidateScanner() {
  static const CandidateScanner fastest = availableCandidateScanners().back();
  return fastest;
}
