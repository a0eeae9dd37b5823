#include "bench/line_feeds.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// One byte at a time: the tail of a buffer, and machines without SSE2.
uint64_t countPlain(const char* data, size_t size) {
  uint64_t count = 0;
  for (size_t i = 0; i < size; ++i) count += data[i] == '\n';
  return count;
}

#if defined(__x86_64__)

// 32 bytes at a time: each byte lane counts its line feeds for up to 255
// loads, then the lanes are summed.
__attribute__((target("avx2"))) uint64_t countAvx2(const char* data, size_t size) {
  const __m256i feed = _mm256_set1_epi8('\n');
  uint64_t count = 0;
  size_t at = 0;
  while (size - at >= 32) {
    const size_t end = at + 32 * std::min<size_t>((size - at) / 32, 255);
    __m256i lanes = _mm256_setzero_si256();
    for (; at < end; at += 32) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(bytes, feed));
    }
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    count += static_cast<uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                   _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return count + countPlain(data + at, size - at);
}

// 16 bytes at a time, as countAvx2 does.
uint64_t countSse2(const char* data, size_t size) {
  const __m128i feed = _mm_set1_epi8('\n');
  uint64_t count = 0;
  size_t at = 0;
  while (size - at >= 16) {
    const size_t end = at + 16 * std::min<size_t>((size - at) / 16, 255);
    __m128i lanes = _mm_setzero_si128();
    for (; at < end; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, feed));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<uint64_t>(_mm_cvtsi128_si64(sums) +
                                   _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  return count + countPlain(data + at, size - at);
}

// Whether this processor has AVX2, asked once.
bool hasAvx2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}

#endif

}  // namespace

uint64_t countLineFeeds(const char* data, size_t size) {
#if defined(__x86_64__)
  return hasAvx2() ? countAvx2(data, size) : countSse2(data, size);
#else
  return countPlain(data, size);
#endif
}

const char* lineFeedCountKind() {
#if defined(__x86_64__)
  return hasAvx2() ? "AVX2" : "SSE2";
#else
  return "plain";
#endif
}
