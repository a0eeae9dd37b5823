// The candidate scan with SSE2, which every x86-64 processor has: sixteen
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

// Which of the 16 characters `c` pass at place K.
template <int K>
inline __m128i passes(__m128i c) {
  constexpr DigitPlace place = kLowDigitPattern.places[K];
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

// A bit for each of the 16 places at `at` that is a candidate or ends the text.
inline unsigned marksAt(const char* at) {
  const __m128i first = load(at);
  const __m128i candidates =
      _mm_and_si128(_mm_and_si128(passes<0>(first), passes<1>(load(at + 1))),
                    _mm_and_si128(passes<2>(load(at + 2)), passes<3>(load(at + 3))));
  const __m128i textEnds = _mm_cmpeq_epi8(first, splat(kTextEnd));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(candidates, textEnds)));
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

}  // namespace

size_t scanCandidatesSse2(const char* text, size_t from, size_t end, uint32_t* marks) {
  size_t count = 0;
  for (size_t at = from; at < end; at += 16) {
    unsigned bits = marksAt(text + at);
    if (bits == 0) continue;
    if (end - at < 16) bits &= (1u << (end - at)) - 1;
    for (; bits != 0; bits &= bits - 1) {
      const size_t p = at + lowestBit(bits);
      marks[count++] = static_cast<uint32_t>(p);
      if (text[p] == kTextEnd) return count;
    }
  }
  return count;
}
