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

// One place of a pattern, in vectors: the turn of a character, and the
// value a cube place compares with or the table another looks up.
struct PlaceVectors {
  __m256i fold, mask, valueOrTable;
};

FWVER_AVX2 PlaceVectors placeVectors(const DigitPlace& place) {
  // Any character passes a place of every digit: nothing is compared.
  const uint8_t fixedBits = place.any ? 0 : static_cast<uint8_t>(~place.freeBits);
  if (place.any || place.cube) {
    return {splat(place.fold), splat(place.mask & fixedBits), splat(place.members[0] & fixedBits)};
  }
  const uint8_t* t = place.byLowNibble;
  const __m256i table = _mm256_setr_epi8(
      t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
      t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15],
      t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
      t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
  return {splat(place.fold), splat(place.mask), table};
}

// Which of the 32 characters `c` pass at `place`: a cube place by one
// compare, any other by one byte shuffle by low nibble.
template <bool kCube>
FWVER_AVX2 inline __m256i passes(const PlaceVectors& place, __m256i c) {
  c = _mm256_and_si256(_mm256_or_si256(c, place.fold), place.mask);
  if constexpr (kCube) return _mm256_cmpeq_epi8(c, place.valueOrTable);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(place.valueOrTable, c), c);
}

// The 32 characters at `at`.
FWVER_AVX2 inline __m256i load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The 32 places at `at`: which are candidates (`*candidates`) and which
// end the text (`*textEnds`). kCubes has bit k for a cube place k;
// kAnchored, a candidate also needs a line feed at a lead's distance.
template <unsigned kCubes, bool kAnchored>
FWVER_AVX2 inline void marksAt(const PlaceVectors* places, const DigitLeads& leads,
                               const char* at, __m256i* candidates, __m256i* textEnds) {
  const __m256i first = load(at);
  *candidates = _mm256_and_si256(
      _mm256_and_si256(passes<(kCubes & 1) != 0>(places[0], first),
                       passes<(kCubes & 2) != 0>(places[1], load(at + 1))),
      _mm256_and_si256(passes<(kCubes & 4) != 0>(places[2], load(at + 2)),
                       passes<(kCubes & 8) != 0>(places[3], load(at + 3))));
  if constexpr (kAnchored) {
    __m256i lineFeeds = _mm256_setzero_si256();
    for (size_t i = 0; i < leads.count; ++i) {
      lineFeeds = _mm256_or_si256(
          lineFeeds, _mm256_cmpeq_epi8(load(at - leads.leads[i] - 1), splat('\n')));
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

// The line feeds of the 64 places at `at`, and the characters 'S' behind one.
FWVER_AVX2 inline void linesAt(const char* at, uint64_t* feeds, uint64_t* recordLines) {
  const __m256i lineFeed = splat('\n');
  const __m256i esses = splat('S');
  *feeds = bitsOf(_mm256_cmpeq_epi8(load(at), lineFeed), _mm256_cmpeq_epi8(load(at + 32), lineFeed));
  *recordLines = bitsOf(
      _mm256_and_si256(_mm256_cmpeq_epi8(load(at - 1), lineFeed), _mm256_cmpeq_epi8(load(at), esses)),
      _mm256_and_si256(_mm256_cmpeq_epi8(load(at + 31), lineFeed),
                       _mm256_cmpeq_epi8(load(at + 32), esses)));
}

// The scan of a pattern whose cube places are kCubes; kAnchored, a
// candidate also needs a line feed at a lead's distance, and the scan
// counts lines.
template <unsigned kCubes, bool kAnchored>
FWVER_AVX2 size_t scan(const CandidatePattern& pattern, const char* text, size_t from,
                       size_t end, uint32_t* marks, LineTally* tally) {
  PlaceVectors places[4];
  for (int k = 0; k < 4; ++k) places[k] = placeVectors(pattern.places[k]);
  const DigitLeads leads = pattern.leads;
  size_t count = 0;
  uint64_t feeds = 0, recordLines = 0;
  for (size_t at = from; at < end; at += 64) {
    __m256i low, high, lowEnd, highEnd;
    marksAt<kCubes, kAnchored>(places, leads, text + at, &low, &lowEnd);
    marksAt<kCubes, kAnchored>(places, leads, text + at + 32, &high, &highEnd);
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    uint64_t feedBits = 0, recordBits = 0;
    if constexpr (kAnchored) {
      linesAt(text + at, &feedBits, &recordBits);
      feedBits &= inRange;
      recordBits &= inRange;
    }
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(low, high), _mm256_or_si256(lowEnd, highEnd));
    if (_mm256_testz_si256(any, any)) {
      if constexpr (kAnchored) {
        feeds += popCount(feedBits);
        recordLines += popCount(recordBits);
      }
      continue;
    }
    const uint64_t bits = bitsOf(low, high) & inRange;
    const __m256i anyEnd = _mm256_or_si256(lowEnd, highEnd);
    const uint64_t ends = _mm256_testz_si256(anyEnd, anyEnd) ? 0 : bitsOf(lowEnd, highEnd) & inRange;
    if (ends == 0) {
      if constexpr (kAnchored) {
        feeds += popCount(feedBits);
        recordLines += popCount(recordBits);
      }
      count += writeMarks(at, bits, marks + count);
      continue;
    }
    // The first 0x1A ends the text: the marks before it, then it.
    const uint64_t first = ends & (0 - ends);
    if constexpr (kAnchored) {
      tally->lineFeeds += feeds + popCount(feedBits & (first - 1));
      tally->recordLines += recordLines + popCount(recordBits & (first - 1));
    }
    return count + writeMarks(at, (bits & (first - 1)) | first, marks + count);
  }
  if constexpr (kAnchored) {
    tally->lineFeeds += feeds;
    tally->recordLines += recordLines;
  }
  return count;
}

// The scan for each set of cube places, anchored or not.
template <bool kAnchored, unsigned... kCubes>
constexpr std::array<CandidateScan, 16> scansFor(std::integer_sequence<unsigned, kCubes...>) {
  return {scan<kCubes, kAnchored>...};
}

constexpr std::array<CandidateScan, 16> kScans =
    scansFor<false>(std::make_integer_sequence<unsigned, 16>());
constexpr std::array<CandidateScan, 16> kAnchoredScans =
    scansFor<true>(std::make_integer_sequence<unsigned, 16>());

}  // namespace

FWVER_AVX2 size_t scanCandidatesAvx2(const CandidatePattern& pattern, const char* text,
                                     size_t from, size_t end, uint32_t* marks, LineTally* tally) {
  const auto& scans = pattern.anchored ? kAnchoredScans : kScans;
  return scans[pattern.cubes & 15](pattern, text, from, end, marks, tally);
}
