// The candidate scans with AVX2, chosen at run time where the processor has
// it: 64 places at a time. A place whose members make a cube is one masked
// compare; any other is looked up with one byte shuffle by low nibble.
//
// The file is compiled for the processors that every build runs on; only
// its own functions are marked for AVX2 (FWVER_AVX2), each of them. An
// inline function of a library that they call is compiled, out of line,
// as every other file compiles it, and so can stand in for the others'
// copies without using AVX2.
#include <immintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "image/srec_candidates.h"

#if defined(_MSC_VER)
// The intrinsics need no mark of the function that uses them.
#define FWVER_AVX2
#else
#define FWVER_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace {

// Every byte `byte`.
FWVER_AVX2 inline __m256i splat(uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }

// Which of the 32 characters `c` pass at place K of `kPattern`.
template <const LowDigitPattern& kPattern, int K>
FWVER_AVX2 inline __m256i passes(__m256i c) {
  constexpr DigitPlace place = kPattern.places[K];
  if constexpr (place.any) return _mm256_set1_epi8(-1);
  if constexpr (place.fold != 0) c = _mm256_or_si256(c, splat(place.fold));
  if constexpr (place.mask != 0xFF) c = _mm256_and_si256(c, splat(place.mask));
  if constexpr (place.cube) {
    constexpr uint8_t fixedBits = static_cast<uint8_t>(~place.freeBits);
    if constexpr (place.freeBits != 0) c = _mm256_and_si256(c, splat(fixedBits));
    return _mm256_cmpeq_epi8(c, splat(place.members[0] & fixedBits));
  } else {
    const uint8_t* t = place.byLowNibble;
    const __m256i table = _mm256_setr_epi8(
        t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
        t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15],
        t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
        t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, c), c);
  }
}

// The 32 characters at `at`.
FWVER_AVX2 inline __m256i load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The 32 places at `at`: which are candidates (`*candidates`) and which
// end the text (`*textEnds`). `kAnchored`, a candidate also needs a line
// feed at a lead's distance.
template <const LowDigitPattern& kPattern, bool kAnchored>
FWVER_AVX2 inline void marksAt(const char* at, __m256i* candidates, __m256i* textEnds) {
  const __m256i first = load(at);
  *candidates = _mm256_and_si256(
      _mm256_and_si256(passes<kPattern, 0>(first), passes<kPattern, 1>(load(at + 1))),
      _mm256_and_si256(passes<kPattern, 2>(load(at + 2)), passes<kPattern, 3>(load(at + 3))));
  if constexpr (kAnchored) {
    __m256i lineFeeds = _mm256_setzero_si256();
    for (size_t i = 0; i < kDigitLeads.count; ++i) {
      lineFeeds = _mm256_or_si256(
          lineFeeds, _mm256_cmpeq_epi8(load(at - kDigitLeads.leads[i] - 1), splat('\n')));
    }
    *candidates = _mm256_and_si256(*candidates, lineFeeds);
  }
  *textEnds = _mm256_cmpeq_epi8(first, splat(kTextEnd));
}

// A bit for each byte of `low` and then `high` that is set.
FWVER_AVX2 inline uint64_t bitsOf(__m256i low, __m256i high) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// The index of the lowest set bit of `bits`, or 63 when there is none.
FWVER_AVX2 inline unsigned lowestBit(uint64_t bits) {
  bits |= uint64_t{1} << 63;
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward64(&index, bits);
  return index;
#else
  return static_cast<unsigned>(__builtin_ctzll(bits));
#endif
}

// Writes the places `at` + i for the set bits i of `bits`, in order, and
// returns how many. Writes four whatever their number, so that the one or
// two marks of a block take no branch; the caller leaves room for that.
FWVER_AVX2 inline size_t writeMarks(size_t at, uint64_t bits, uint32_t* marks) {
#if defined(_MSC_VER)
  const size_t count = __popcnt64(bits);
#else
  const size_t count = static_cast<size_t>(__builtin_popcountll(bits));
#endif
  for (size_t i = 0; i < 4; ++i, bits &= bits - 1) {
    marks[i] = static_cast<uint32_t>(at + lowestBit(bits));
  }
  for (size_t i = 4; i < count; ++i, bits &= bits - 1) {
    marks[i] = static_cast<uint32_t>(at + lowestBit(bits));
  }
  return count;
}

// The number of set bits of `bits`.
FWVER_AVX2 inline uint64_t popCount(uint64_t bits) {
#if defined(_MSC_VER)
  return __popcnt64(bits);
#else
  return static_cast<uint64_t>(__builtin_popcountll(bits));
#endif
}

// The scan of `kPattern`; `kAnchored`, a candidate also needs a line feed
// at a lead's distance, and the scan counts lines.
template <const LowDigitPattern& kPattern, bool kAnchored>
FWVER_AVX2 size_t scan(const char* text, size_t from, size_t end, uint32_t* marks,
                       uint64_t* lineFeeds) {
  size_t count = 0;
  uint64_t feeds = 0;
  for (size_t at = from; at < end; at += 64) {
    __m256i low, high, lowEnd, highEnd;
    marksAt<kPattern, kAnchored>(text + at, &low, &lowEnd);
    marksAt<kPattern, kAnchored>(text + at + 32, &high, &highEnd);
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    uint64_t feedBits = 0;
    if constexpr (kAnchored) {
      feedBits = bitsOf(_mm256_cmpeq_epi8(load(text + at), splat('\n')),
                        _mm256_cmpeq_epi8(load(text + at + 32), splat('\n'))) &
                 inRange;
    }
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(low, high), _mm256_or_si256(lowEnd, highEnd));
    if (_mm256_testz_si256(any, any)) {
      if constexpr (kAnchored) feeds += popCount(feedBits);
      continue;
    }
    const uint64_t bits = bitsOf(low, high) & inRange;
    const __m256i anyEnd = _mm256_or_si256(lowEnd, highEnd);
    const uint64_t ends = _mm256_testz_si256(anyEnd, anyEnd) ? 0 : bitsOf(lowEnd, highEnd) & inRange;
    if (ends == 0) {
      if constexpr (kAnchored) feeds += popCount(feedBits);
      count += writeMarks(at, bits, marks + count);
      continue;
    }
    // The first 0x1A ends the text: the marks before it, then it.
    const uint64_t first = ends & (0 - ends);
    if constexpr (kAnchored) *lineFeeds += feeds + popCount(feedBits & (first - 1));
    return count + writeMarks(at, (bits & (first - 1)) | first, marks + count);
  }
  if constexpr (kAnchored) *lineFeeds += feeds;
  return count;
}

}  // namespace

FWVER_AVX2 size_t scanCandidatesAvx2(const char* text, size_t from, size_t end, uint32_t* marks,
                                     uint64_t* lineFeeds) {
  return scan<kLowDigitPattern, false>(text, from, end, marks, lineFeeds);
}

FWVER_AVX2 size_t scanNearCandidatesAvx2(const char* text, size_t from, size_t end,
                                         uint32_t* marks, uint64_t* lineFeeds) {
  return scan<kNearDigitPattern, true>(text, from, end, marks, lineFeeds);
}
