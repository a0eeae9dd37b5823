// The Intel HEX scan with AVX2, chosen at run time where the processor has
// it: 64 places at a time.
#include <array>
#include <utility>

#include "image/ihex/ihex_candidates.h"
#include "image/scan_avx2.h"

namespace {

using namespace scan_avx2;  // NOLINT: the shared pieces of every AVX2 scan

// The 32 places at `at` that hold a ':' whose line can be a record of type
// 01, 02 or 04, or whose address field passes the pattern's places.
template <unsigned kCubes>
FWVER_AVX2 inline __m256i candidatesAt(const PlaceVectors* places, const char* at) {
  const __m256i type = load(at + 8);
  const __m256i typeRecord =
      _mm256_andnot_si256(_mm256_cmpeq_epi8(type, splat('0')),
                          _mm256_cmpeq_epi8(_mm256_and_si256(type, splat(0xF8)), splat('0')));
  return _mm256_and_si256(_mm256_cmpeq_epi8(load(at), splat(':')),
                          _mm256_or_si256(typeRecord, passingAt<kCubes, 4>(places, at + 3)));
}

// The scan of a pattern whose cube places are kCubes: all in vectors, and
// only a block with a mark leaves them.
template <unsigned kCubes>
FWVER_AVX2 size_t scanPattern(const CandidatePattern* pattern, const char* text, size_t from,
                              size_t end, uint32_t* marks, LineTally*) {
  PlaceVectors places[4];
  placeVectorsOf(*pattern, places);
  const __m256i textEnd = splat(kTextEnd);
  size_t count = 0;
  for (size_t at = from; at < end; at += 64) {
    const __m256i low = candidatesAt<kCubes>(places, text + at);
    const __m256i high = candidatesAt<kCubes>(places, text + at + 32);
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(load(text + at), textEnd),
                                         _mm256_cmpeq_epi8(load(text + at + 32), textEnd));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(low, high), ends);
    if (_mm256_testz_si256(any, any)) continue;
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    const uint64_t endBits = placesHolding(text + at, kTextEnd) & inRange;
    if (markBlock(at, bitsOf(low, high) & inRange, endBits, marks, &count)) return count;
  }
  return count;
}

// The sum of the 32 byte counters of `counters`.
FWVER_AVX2 inline uint64_t sumOf(__m256i counters) {
  const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
  return static_cast<uint64_t>(_mm256_extract_epi64(sums, 0)) +
         static_cast<uint64_t>(_mm256_extract_epi64(sums, 1)) +
         static_cast<uint64_t>(_mm256_extract_epi64(sums, 2)) +
         static_cast<uint64_t>(_mm256_extract_epi64(sums, 3));
}

// The near scan's run of whole blocks of 64 places from `from` on: up to
// the last block before `end` or the first that holds a 0x1A, which the
// caller scans place by place. Line feeds are counted in byte counters,
// summed every 127 blocks (two a block at the most), and only a block with
// a mark leaves the vectors. Returns where it stopped.
template <unsigned kCubes>
FWVER_AVX2 size_t scanWholeBlocks(const PlaceVectors* places, const char* text, size_t from,
                                  size_t end, uint32_t* marks, size_t* count, uint64_t* feeds,
                                  bool* recordLine) {
  const __m256i lineFeed = splat('\n'), textEnd = splat(kTextEnd);
  size_t at = from;
  while (end - at > 64) {
    __m256i counters = _mm256_setzero_si256();
    for (int blocks = 0; blocks < 127 && end - at > 64; ++blocks, at += 64) {
      const __m256i first = load(text + at), second = load(text + at + 32);
      const __m256i firstFeeds = _mm256_cmpeq_epi8(first, lineFeed);
      const __m256i secondFeeds = _mm256_cmpeq_epi8(second, lineFeed);
      const __m256i low = candidatesAt<kCubes>(places, text + at);
      const __m256i high = candidatesAt<kCubes>(places, text + at + 32);
      const __m256i ends =
          _mm256_or_si256(_mm256_cmpeq_epi8(first, textEnd), _mm256_cmpeq_epi8(second, textEnd));
      const __m256i any = _mm256_or_si256(_mm256_or_si256(low, high), ends);
      if (!_mm256_testz_si256(any, any)) {
        if (!_mm256_testz_si256(ends, ends)) {
          *feeds += sumOf(counters);
          return at;
        }
        *count += writeMarks(at, bitsOf(low, high), marks + *count);
      }
      if (!*recordLine) {
        const uint64_t lineFeeds = bitsOf(firstFeeds, secondFeeds);
        *recordLine = (placesHolding(text + at, ':') &
                       (lineFeeds << 1 | uint64_t{text[at - 1] == '\n'})) != 0;
      }
      counters = _mm256_sub_epi8(counters, _mm256_add_epi8(firstFeeds, secondFeeds));
    }
    *feeds += sumOf(counters);
  }
  return at;
}

// The scan that counts lines as it marks: of a near pattern whose cube
// places are kCubes, or of every line (kEveryLine).
template <unsigned kCubes, bool kEveryLine>
FWVER_AVX2 size_t scanCounting(const CandidatePattern* pattern, const char* text, size_t from,
                               size_t end, uint32_t* marks, LineTally* tally) {
  PlaceVectors places[4];
  if constexpr (!kEveryLine) placeVectorsOf(*pattern, places);
  size_t count = 0;
  uint64_t feeds = 0;
  bool recordLine = false;
  size_t at = from;
  if constexpr (!kEveryLine) {
    at = scanWholeBlocks<kCubes>(places, text, from, end, marks, &count, &feeds, &recordLine);
  }
  for (; at < end; at += 64) {
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    const uint64_t lineFeeds = placesHolding(text + at, '\n') & inRange;
    const uint64_t starts =
        placesHolding(text + at, ':') & (lineFeeds << 1 | uint64_t{text[at - 1] == '\n'}) & inRange;
    uint64_t bits = starts;
    if constexpr (!kEveryLine) {
      bits = bitsOf(candidatesAt<kCubes>(places, text + at),
                    candidatesAt<kCubes>(places, text + at + 32)) &
             inRange;
    }
    const uint64_t ends = placesHolding(text + at, kTextEnd) & inRange;
    if (ends != 0) {
      const uint64_t before = (ends & (0 - ends)) - 1;
      tally->lineFeeds += feeds + popCount(lineFeeds & before);
      tally->recordLine |= recordLine || (starts & before) != 0;
      markBlock(at, bits, ends, marks, &count);
      return count;
    }
    feeds += popCount(lineFeeds);
    recordLine |= starts != 0;
    if (bits != 0) count += writeMarks(at, bits, marks + count);
  }
  tally->lineFeeds += feeds;
  tally->recordLine |= recordLine;
  return count;
}

template <unsigned... kCubes>
constexpr std::array<IhexScan, 16> patternScans(std::integer_sequence<unsigned, kCubes...>) {
  return {scanPattern<kCubes>...};
}

template <unsigned... kCubes>
constexpr std::array<IhexScan, 16> countingScans(std::integer_sequence<unsigned, kCubes...>) {
  return {scanCounting<kCubes, false>...};
}

constexpr std::array<IhexScan, 16> kPatternScans =
    patternScans(std::make_integer_sequence<unsigned, 16>());
constexpr std::array<IhexScan, 16> kCountingScans =
    countingScans(std::make_integer_sequence<unsigned, 16>());

}  // namespace

FWVER_AVX2 size_t scanIhexAvx2(const CandidatePattern* pattern, const char* text, size_t from,
                               size_t end, uint32_t* marks, LineTally* tally) {
  if (pattern == nullptr) return scanCounting<0, true>(pattern, text, from, end, marks, tally);
  const auto& scans = pattern->near ? kCountingScans : kPatternScans;
  return scans[pattern->cubes & 15](pattern, text, from, end, marks, tally);
}
