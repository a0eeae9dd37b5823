// The pieces that the AVX2 candidate scans share, for the files that hold
// those scans alone. Every function here has internal linkage and the
// AVX2 mark (FWVER_AVX2), so that no other file's copy of an inline
// function can come to use AVX2, nor these stand in for others.
#ifndef FWVER_IMAGE_SCAN_AVX2_H_
#define FWVER_IMAGE_SCAN_AVX2_H_

#include <immintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include <cstddef>
#include <cstdint>

#include "image/candidate_pattern.h"
#include "read/candidate_scan.h"

#if defined(_MSC_VER)
// The intrinsics need no mark of the function that uses them.
#define FWVER_AVX2
#else
#define FWVER_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace scan_avx2 {
namespace {


// Every byte `byte`.
FWVER_AVX2 inline __m256i splat(uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }

// One place of a pattern, in vectors: the mask a character is taken
// through, and the value a cube place compares it with or the table
// another looks it up in (DigitPlace::lanes).
struct PlaceVectors {
  __m256i mask, valueOrTable;
};

FWVER_AVX2 inline PlaceVectors placeVectors(const DigitPlace& place) {
  const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place.lanes));
  return {splat(place.vectorMask), _mm256_broadcastsi128_si256(lanes)};
}

// Which of the 32 characters `c` pass at `place`: a cube place by one
// compare, any other by one byte shuffle by low nibble.
template <bool kCube>
FWVER_AVX2 inline __m256i passes(const PlaceVectors& place, __m256i c) {
  c = _mm256_and_si256(c, place.mask);
  if constexpr (kCube) return _mm256_cmpeq_epi8(c, place.valueOrTable);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(place.valueOrTable, c), c);
}

// The 32 characters at `at`.
FWVER_AVX2 inline __m256i load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The 32 places at `at` that pass places 0 to kPlaces - 1 of the pattern.
// kCubes has bit k for a cube place k.
template <unsigned kCubes, int kPlaces>
FWVER_AVX2 inline __m256i passingAt(const PlaceVectors* places, const char* at) {
  __m256i pass = passes<(kCubes & 1) != 0>(places[0], load(at));
  pass = _mm256_and_si256(pass, passes<(kCubes & 2) != 0>(places[1], load(at + 1)));
  if constexpr (kPlaces > 2) {
    pass = _mm256_and_si256(pass, passes<(kCubes & 4) != 0>(places[2], load(at + 2)));
    pass = _mm256_and_si256(pass, passes<(kCubes & 8) != 0>(places[3], load(at + 3)));
  }
  return pass;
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

// The bits of the 64 places at `at` that hold `c`.
FWVER_AVX2 inline uint64_t placesHolding(const char* at, char c) {
  const __m256i v = splat(static_cast<uint8_t>(c));
  return bitsOf(_mm256_cmpeq_epi8(load(at), v), _mm256_cmpeq_epi8(load(at + 32), v));
}

// The pattern's places in vectors.
FWVER_AVX2 inline void placeVectorsOf(const CandidatePattern& pattern, PlaceVectors* places) {
  for (int k = 0; k < 4; ++k) places[k] = placeVectors(pattern.places[k]);
}

// Writes the marks of one block of 64 places at `at`: the candidates of
// `bits` and, when `ends` has one, the first 0x1A, after which the scan
// stops (true).
FWVER_AVX2 inline bool markBlock(size_t at, uint64_t bits, uint64_t ends, uint32_t* marks,
                                 size_t* count) {
  if (ends == 0) {
    *count += writeMarks(at, bits, marks + *count);
    return false;
  }
  const uint64_t first = ends & (0 - ends);
  *count += writeMarks(at, (bits & (first - 1)) | first, marks + *count);
  return true;
}

}  // namespace
}  // namespace scan_avx2

#endif  // FWVER_IMAGE_SCAN_AVX2_H_
