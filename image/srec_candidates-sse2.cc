// The candidate scan with SSE2, which every x86-64 processor has: sixteen
// places at a time. A place whose members make a cube is one masked
// compare; any other is compared with each member.
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "image/srec_candidates.h"

namespace {

// Which of the 16 characters at `at` pass at place K.
template <int K>
inline __m128i passesAt(const char* at) {
  constexpr DigitPlace place = kLowDigitPattern.places[K];
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + K));
  if constexpr (place.fold != 0) c = _mm_or_si128(c, _mm_set1_epi8(static_cast<char>(place.fold)));
  if constexpr (place.mask != 0xFF) c = _mm_and_si128(c, _mm_set1_epi8(static_cast<char>(place.mask)));
  if constexpr (place.cube) {
    constexpr char fixedBits = static_cast<char>(~place.freeBits);
    if constexpr (place.freeBits != 0) c = _mm_and_si128(c, _mm_set1_epi8(fixedBits));
    return _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(place.members[0] & fixedBits)));
  } else {
    __m128i hits = _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(place.members[0])));
    for (int i = 1; i < place.count; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(place.members[i]))));
    }
    return hits;
  }
}

// A bit for each of the 16 places at `at` that is a candidate or ends the text.
inline unsigned marksAt(const char* at) {
  const __m128i candidates = _mm_and_si128(_mm_and_si128(passesAt<0>(at), passesAt<1>(at)),
                                           _mm_and_si128(passesAt<2>(at), passesAt<3>(at)));
  const __m128i textEnd = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                         _mm_set1_epi8(kTextEnd));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(candidates, textEnd)));
}

}  // namespace

size_t scanCandidatesSse2(const char* text, size_t from, size_t end, uint32_t* marks) {
  size_t count = 0;
  for (size_t at = from; at < end; at += 16) {
    unsigned bits = marksAt(text + at);
    if (bits == 0) continue;
    if (end - at < 16) bits &= (1u << (end - at)) - 1;
    for (; bits != 0; bits &= bits - 1) {
#if defined(_MSC_VER)
      unsigned long index;
      _BitScanForward(&index, bits);
#else
      const unsigned index = static_cast<unsigned>(__builtin_ctz(bits));
#endif
      const size_t p = at + index;
      marks[count++] = static_cast<uint32_t>(p);
      if (text[p] == kTextEnd) return count;
    }
  }
  return count;
}
