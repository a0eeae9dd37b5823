// The candidate scan with AVX2, chosen at run time where the processor has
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

#include <array>
#include <utility>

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

// The 32 places at `at` with a line feed one character before a line that
// starts a lead before them: kLeads has bit i for the lead 8 - 2i.
template <unsigned kLeads>
FWVER_AVX2 inline __m256i anchoredAt(const char* at) {
  const __m256i lineFeed = splat('\n');
  __m256i anchored = _mm256_setzero_si256();
  if constexpr ((kLeads & 1) != 0) {
    anchored = _mm256_or_si256(anchored, _mm256_cmpeq_epi8(load(at - 9), lineFeed));
  }
  if constexpr ((kLeads & 2) != 0) {
    anchored = _mm256_or_si256(anchored, _mm256_cmpeq_epi8(load(at - 7), lineFeed));
  }
  if constexpr ((kLeads & 4) != 0) {
    anchored = _mm256_or_si256(anchored, _mm256_cmpeq_epi8(load(at - 5), lineFeed));
  }
  return anchored;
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

// The scan of a location pattern whose cube places are kCubes.
template <unsigned kCubes>
FWVER_AVX2 size_t scanLocations(const CandidatePattern& pattern, const char* text, size_t from,
                                size_t end, uint32_t* marks, LineTally*) {
  PlaceVectors places[4];
  placeVectorsOf(pattern, places);
  const __m256i textEnd = splat(kTextEnd);
  size_t count = 0;
  for (size_t at = from; at < end; at += 64) {
    const __m256i low = passingAt<kCubes, 4>(places, text + at);
    const __m256i high = passingAt<kCubes, 4>(places, text + at + 32);
    const __m256i lowEnd = _mm256_cmpeq_epi8(load(text + at), textEnd);
    const __m256i highEnd = _mm256_cmpeq_epi8(load(text + at + 32), textEnd);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(low, high), _mm256_or_si256(lowEnd, highEnd));
    if (_mm256_testz_si256(any, any)) continue;
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    const __m256i anyEnd = _mm256_or_si256(lowEnd, highEnd);
    const uint64_t ends = _mm256_testz_si256(anyEnd, anyEnd) ? 0 : bitsOf(lowEnd, highEnd) & inRange;
    if (markBlock(at, bitsOf(low, high) & inRange, ends, marks, &count)) return count;
  }
  return count;
}

// The scan of a near pattern whose places 2 and 3 let every character
// through, as they do for the span of addresses a line covers, whose cube
// places of 0 and 1 are kCubes and whose leads are kLeads. It counts the
// line feeds, and looks for a line that starts with 'S' until it has seen one.
template <unsigned kCubes, unsigned kLeads>
FWVER_AVX2 size_t scanNear(const CandidatePattern& pattern, const char* text, size_t from,
                           size_t end, uint32_t* marks, LineTally* tally) {
  PlaceVectors places[4];
  placeVectorsOf(pattern, places);
  const __m256i textEnd = splat(kTextEnd);
  size_t count = 0;
  uint64_t feeds = 0;
  bool seen = tally->recordLine;
  for (size_t at = from; at < end; at += 64) {
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    const uint64_t lineFeeds = placesHolding(text + at, '\n') & inRange;
    uint64_t recordBits = 0;
    if (!seen) {
      const uint64_t lineStarts = lineFeeds << 1 | uint64_t{text[at - 1] == '\n'};
      recordBits = placesHolding(text + at, 'S') & lineStarts & inRange;
    }
    const __m256i low = _mm256_and_si256(passingAt<kCubes, 2>(places, text + at),
                                         anchoredAt<kLeads>(text + at));
    const __m256i high = _mm256_and_si256(passingAt<kCubes, 2>(places, text + at + 32),
                                          anchoredAt<kLeads>(text + at + 32));
    const __m256i lowEnd = _mm256_cmpeq_epi8(load(text + at), textEnd);
    const __m256i highEnd = _mm256_cmpeq_epi8(load(text + at + 32), textEnd);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(low, high), _mm256_or_si256(lowEnd, highEnd));
    uint64_t ends = 0;
    if (!_mm256_testz_si256(any, any)) {
      const __m256i anyEnd = _mm256_or_si256(lowEnd, highEnd);
      ends = _mm256_testz_si256(anyEnd, anyEnd) ? 0 : bitsOf(lowEnd, highEnd) & inRange;
      const uint64_t before = ends & (0 - ends);
      if (ends != 0) {
        tally->lineFeeds += feeds + popCount(lineFeeds & (before - 1));
        tally->recordLine = seen || (recordBits & (before - 1)) != 0;
        markBlock(at, bitsOf(low, high) & inRange, ends, marks, &count);
        return count;
      }
      count += writeMarks(at, bitsOf(low, high) & inRange, marks + count);
    }
    feeds += popCount(lineFeeds);
    seen |= recordBits != 0;
  }
  tally->lineFeeds += feeds;
  tally->recordLine = seen;
  return count;
}

// The location scan for each set of cube places.
template <unsigned... kCubes>
constexpr std::array<CandidateScan, 16> locationScans(std::integer_sequence<unsigned, kCubes...>) {
  return {scanLocations<kCubes>...};
}

// The near scan for each set of cube places of 0 and 1 (bits 0 and 1 of
// the index) and of leads (bits 2 to 4).
template <unsigned... kIndex>
constexpr std::array<CandidateScan, 32> nearScans(std::integer_sequence<unsigned, kIndex...>) {
  return {scanNear<(kIndex & 3), (kIndex >> 2)>...};
}

constexpr std::array<CandidateScan, 16> kLocationScans =
    locationScans(std::make_integer_sequence<unsigned, 16>());
constexpr std::array<CandidateScan, 32> kNearScans =
    nearScans(std::make_integer_sequence<unsigned, 32>());

// The leads of `pattern` as kLeads bits: bit i for the lead 8 - 2i.
unsigned leadBits(const DigitLeads& leads) {
  unsigned bits = 0;
  for (size_t i = 0; i < leads.count; ++i) bits |= 1u << ((8 - leads.leads[i]) / 2);
  return bits;
}

}  // namespace

FWVER_AVX2 size_t scanCandidatesAvx2(const CandidatePattern& pattern, const char* text,
                                     size_t from, size_t end, uint32_t* marks, LineTally* tally) {
  if (!pattern.anchored) {
    return kLocationScans[pattern.cubes & 15](pattern, text, from, end, marks, tally);
  }
  // A near pattern always lets every character through at places 2 and 3;
  // one that did not would take the plain vector scan.
  if (!pattern.places[2].any || !pattern.places[3].any) {
    return scanCandidatesSse2(pattern, text, from, end, marks, tally);
  }
  const unsigned index = (pattern.cubes & 3) | leadBits(pattern.leads) << 2;
  return kNearScans[index](pattern, text, from, end, marks, tally);
}
