#include "image/hex_byte_sum.h"

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "image/hex_digits.h"

namespace {

#if defined(__SSE2__) || defined(_M_X64)
// Sums of the nibbles of high (even) places and of low (odd) ones, and
// whether a character was no hex digit, sixteen places at a time.
struct NibbleSums {
  __m128i highs = _mm_setzero_si128();
  __m128i lows = _mm_setzero_si128();
  __m128i wrong = _mm_setzero_si128();

  // Adds the characters `c` in the lanes of `taken`, of which those of
  // `highLanes` are high nibbles. Signed compares: a byte from 0x80 up is
  // below every digit.
  void add(__m128i c, __m128i taken, __m128i highLanes) {
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    wrong = _mm_or_si128(wrong, _mm_andnot_si128(_mm_or_si128(digit, letter), taken));
    // A digit's value: its low nibble, and 9 more for a letter.
    const __m128i value = _mm_and_si128(
        taken, _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)),
                            _mm_and_si128(letter, _mm_set1_epi8(9))));
    const __m128i zero = _mm_setzero_si128();
    highs = _mm_add_epi64(highs, _mm_sad_epu8(_mm_and_si128(value, highLanes), zero));
    lows = _mm_add_epi64(lows, _mm_sad_epu8(_mm_andnot_si128(highLanes, value), zero));
  }

  // The low 32 bits of a sum's two halves: enough for a sum modulo 256.
  static uint32_t total(__m128i sums) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
};

// hexByteSum of 16 digits or more, sixteen at a time; the last few in the
// sixteen that end with them, the lanes summed before left out, so that
// nothing past the digits is read.
int hexByteSumOfMany(const char* digits, size_t count) {
  const __m128i all = _mm_set1_epi8(-1), evens = _mm_set1_epi16(0x00FF);
  NibbleSums sums;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    sums.add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + i)), all, evens);
  }
  if (i < count) {
    const size_t start = count - 16;
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i fresh = _mm_cmpgt_epi8(lanes, _mm_set1_epi8(static_cast<char>(i - start - 1)));
    sums.add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + start)), fresh,
             start % 2 == 0 ? evens : _mm_xor_si128(evens, all));
  }
  if (_mm_movemask_epi8(sums.wrong) != 0) return -1;
  return static_cast<int>((16 * NibbleSums::total(sums.highs) + NibbleSums::total(sums.lows)) &
                          0xFF);
}
#endif

}  // namespace

int hexByteSum(const char* digits, size_t count) {
#if defined(__SSE2__) || defined(_M_X64)
  if (count >= 16) return hexByteSumOfMany(digits, count);
#endif
  // The high nibbles (even places) and the low ones (odd places) summed
  // apart: a byte's value is 16 times the one and the other.
  unsigned highs = 0, lows = 0;
  bool bad = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t value = hex_digits::kHexDigits[static_cast<unsigned char>(digits[i])];
    bad |= value == 0xFF;
    (i % 2 == 0 ? highs : lows) += value;
  }
  return bad ? -1 : static_cast<int>((16 * highs + lows) & 0xFF);
}
