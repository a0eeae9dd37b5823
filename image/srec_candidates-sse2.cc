// The candidate scans with SSE2, which every x86-64 processor has: sixteen
// places at a time. A place whose members make a cube is one masked
// compare; any other is compared with each member.
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "image/srec_candidates.h"

namespace {

// Every byte `byte`.
inline __m128i splat(uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

// Which of the 16 characters `c` pass at place K of `kPattern`.
template <const LowDigitPattern& kPattern, int K>
inline __m128i passes(__m128i c) {
  constexpr DigitPlace place = kPattern.places[K];
  if constexpr (place.any) return _mm_set1_epi8(-1);
  if constexpr (place.fold != 0) c = _mm_or_si128(c, splat(place.fold));
  if constexpr (place.mask != 0xFF) c = _mm_and_si128(c, splat(place.mask));
  if constexpr (place.cube) {
    constexpr uint8_t fixedBits = static_cast<uint8_t>(~place.freeBits);
    if constexpr (place.freeBits != 0) c = _mm_and_si128(c, splat(fixedBits));
    return _mm_cmpeq_epi8(c, splat(place.members[0] & fixedBits));
  } else {
    __m128i hits = _mm_cmpeq_epi8(c, splat(place.members[0]));
    for (int i = 1; i < place.count; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(c, splat(place.members[i])));
    }
    return hits;
  }
}

// The 16 characters at `at`.
inline __m128i load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A bit for each of the 16 places at `at` that is a candidate or ends the
// text; `kAnchored`, a candidate also needs a line feed at a lead's distance.
template <const LowDigitPattern& kPattern, bool kAnchored>
inline unsigned marksAt(const char* at) {
  const __m128i first = load(at);
  __m128i candidates = _mm_and_si128(
      _mm_and_si128(passes<kPattern, 0>(first), passes<kPattern, 1>(load(at + 1))),
      _mm_and_si128(passes<kPattern, 2>(load(at + 2)), passes<kPattern, 3>(load(at + 3))));
  if constexpr (kAnchored) {
    __m128i lineFeeds = _mm_setzero_si128();
    for (size_t i = 0; i < kDigitLeads.count; ++i) {
      lineFeeds = _mm_or_si128(lineFeeds, _mm_cmpeq_epi8(load(at - kDigitLeads.leads[i] - 1),
                                                         splat('\n')));
    }
    candidates = _mm_and_si128(candidates, lineFeeds);
  }
  const __m128i textEnds = _mm_cmpeq_epi8(first, splat(kTextEnd));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(candidates, textEnds)));
}

// The number of set bits of `bits`.
inline unsigned popCount(unsigned bits) {
#if defined(_MSC_VER)
  unsigned count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
#else
  return static_cast<unsigned>(__builtin_popcount(bits));
#endif
}

// The index of the lowest set bit of `bits`, which is not 0.
inline unsigned lowestBit(unsigned bits) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward(&index, bits);
  return index;
#else
  return static_cast<unsigned>(__builtin_ctz(bits));
#endif
}

// The scan of `kPattern`; `kAnchored`, a candidate also needs a line feed
// at a lead's distance, and the scan counts lines.
template <const LowDigitPattern& kPattern, bool kAnchored>
size_t scan(const char* text, size_t from, size_t end, uint32_t* marks, uint64_t* lineFeeds) {
  size_t count = 0;
  uint64_t feeds = 0;
  for (size_t at = from; at < end; at += 16) {
    const unsigned inRange = end - at < 16 ? (1u << (end - at)) - 1 : 0xFFFF;
    unsigned feedBits = 0;
    if constexpr (kAnchored) {
      feedBits = static_cast<unsigned>(
                     _mm_movemask_epi8(_mm_cmpeq_epi8(load(text + at), splat('\n')))) &
                 inRange;
    }
    for (unsigned bits = marksAt<kPattern, kAnchored>(text + at) & inRange; bits != 0;
         bits &= bits - 1) {
      const size_t p = at + lowestBit(bits);
      marks[count++] = static_cast<uint32_t>(p);
      if (text[p] == kTextEnd) {
        if constexpr (kAnchored) {
          *lineFeeds += feeds + popCount(feedBits & ((1u << (p - at)) - 1));
        }
        return count;
      }
    }
    feeds += popCount(feedBits);
  }
  if constexpr (kAnchored) *lineFeeds += feeds;
  return count;
}

}  // namespace

size_t scanCandidatesSse2(const char* text, size_t from, size_t end, uint32_t* marks,
                          uint64_t* lineFeeds) {
  return scan<kLowDigitPattern, false>(text, from, end, marks, lineFeeds);
}

size_t scanNearCandidatesSse2(const char* text, size_t from, size_t end, uint32_t* marks,
                              uint64_t* lineFeeds) {
  return scan<kNearDigitPattern, true>(text, from, end, marks, lineFeeds);
}
