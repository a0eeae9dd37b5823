// The candidate scan with AVX2, chosen at run time where the processor has
// it: 64 places at a time. A place whose members make a cube is one masked
// compare; any other is looked up with one byte shuffle by low nibble.
//
// This file alone is compiled for AVX2. It uses no inline function of any
// library beyond the intrinsics, so that none of its code can stand in for
// code that other files share.
#include <immintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "image/srec_candidates.h"

namespace {

// Which of the 32 characters at `at` pass at place K.
template <int K>
inline __m256i passesAt(const char* at) {
  constexpr DigitPlace place = kLowDigitPattern.places[K];
  __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + K));
  if constexpr (place.fold != 0) c = _mm256_or_si256(c, _mm256_set1_epi8(static_cast<char>(place.fold)));
  if constexpr (place.mask != 0xFF) c = _mm256_and_si256(c, _mm256_set1_epi8(static_cast<char>(place.mask)));
  if constexpr (place.cube) {
    constexpr char fixedBits = static_cast<char>(~place.freeBits);
    if constexpr (place.freeBits != 0) c = _mm256_and_si256(c, _mm256_set1_epi8(fixedBits));
    return _mm256_cmpeq_epi8(c, _mm256_set1_epi8(static_cast<char>(place.members[0] & fixedBits)));
  } else {
    const uint8_t* t = place.byLowNibble;
    const __m256i table = _mm256_setr_epi8(
        t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15],
        t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, c), c);
  }
}

// Which of the 32 places at `at` are candidates or end the text.
inline __m256i marksAt(const char* at) {
  const __m256i candidates = _mm256_and_si256(_mm256_and_si256(passesAt<0>(at), passesAt<1>(at)),
                                              _mm256_and_si256(passesAt<2>(at), passesAt<3>(at)));
  const __m256i textEnd = _mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi8(kTextEnd));
  return _mm256_or_si256(candidates, textEnd);
}

// The index of the lowest set bit of `bits`, which is not 0.
inline unsigned lowestBit(uint64_t bits) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward64(&index, bits);
  return index;
#else
  return static_cast<unsigned>(__builtin_ctzll(bits));
#endif
}

}  // namespace

size_t scanCandidatesAvx2(const char* text, size_t from, size_t end, uint32_t* marks) {
  size_t count = 0;
  for (size_t at = from; at < end; at += 64) {
    const __m256i low = marksAt(text + at), high = marksAt(text + at + 32);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    uint64_t bits = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
                    uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
    if (end - at < 64) bits &= (uint64_t{1} << (end - at)) - 1;
    for (; bits != 0; bits &= bits - 1) {
      const size_t p = at + lowestBit(bits);
      marks[count++] = static_cast<uint32_t>(p);
      if (text[p] == kTextEnd) return count;
    }
  }
  return count;
}
