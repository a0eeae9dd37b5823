// The Intel HEX scan with AVX2, chosen at run time where the processor has
// it: 64 places at a time.
#include <algorithm>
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

// The scan of the places that `candidates` gives, from `from` to `end`,
// that counts no lines: all in vectors, and only a block with a mark leaves
// them. Adds its marks to `*count`; true when it met a 0x1A, its last mark.
template <typename Candidates>
FWVER_AVX2 bool scanMarking(const Candidates& candidates, const char* text, size_t from,
                            size_t end, uint32_t* marks, size_t* count) {
  const __m256i textEnd = splat(kTextEnd);
  for (size_t at = from; at < end; at += 64) {
    const __m256i low = candidates(text + at);
    const __m256i high = candidates(text + at + 32);
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(load(text + at), textEnd),
                                         _mm256_cmpeq_epi8(load(text + at + 32), textEnd));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(low, high), ends);
    if (_mm256_testz_si256(any, any)) continue;
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    const uint64_t endBits = placesHolding(text + at, kTextEnd) & inRange;
    if (markBlock(at, bitsOf(low, high) & inRange, endBits, marks, count)) return true;
  }
  return false;
}

// The 32 places at `at` that pass the pattern's places, kCubes its cube
// places: what a scan by the pattern marks.
template <unsigned kCubes>
struct PlaceCandidates {
  const PlaceVectors* places;
  FWVER_AVX2 __m256i operator()(const char* at) const { return candidatesAt<kCubes>(places, at); }
};

// The scan of a pattern whose cube places are kCubes, counting no lines.
template <unsigned kCubes>
FWVER_AVX2 size_t scanPattern(const CandidatePattern* pattern, const char* text, size_t from,
                              size_t end, uint32_t* marks, LineTally*) {
  PlaceVectors places[4];
  placeVectorsOf(*pattern, places);
  size_t count = 0;
  scanMarking(PlaceCandidates<kCubes>{places}, text, from, end, marks, &count);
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

// The tables of IhexNearLines, each in both halves of a vector for a byte
// shuffle.
struct NearVectors {
  __m256i first, second, third, type;
};

FWVER_AVX2 inline __m256i tableVector(const uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// The 32 places at `at` that hold a ':' whose line passes the tables:
// their look-ups, by the characters' low nibbles, share a bit.
struct NearCandidates {
  NearVectors tables;
  FWVER_AVX2 __m256i operator()(const char* at) const {
    const __m256i high = _mm256_and_si256(_mm256_shuffle_epi8(tables.first, load(at + 3)),
                                          _mm256_shuffle_epi8(tables.second, load(at + 4)));
    // A count whose first digit is 0 or 1 has the third digit looked at too.
    const __m256i narrow =
        _mm256_cmpeq_epi8(_mm256_and_si256(load(at + 1), splat(0xFE)), splat('0'));
    const __m256i third = _mm256_and_si256(high, _mm256_shuffle_epi8(tables.third, load(at + 5)));
    const __m256i kinds =
        _mm256_or_si256(_mm256_or_si256(third, _mm256_andnot_si256(narrow, high)),
                        _mm256_shuffle_epi8(tables.type, load(at + 8)));
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(kinds, _mm256_setzero_si256()),
                               _mm256_cmpeq_epi8(load(at), splat(':')));
  }
};

// What a counting scan has counted so far.
struct Counted {
  size_t count = 0;  // marks
  uint64_t feeds = 0;
  bool recordLine = false;
};

// The counting scan's run of whole blocks of 64 places from `from` on, of
// the places that `candidates` gives: up to the last block before `end` or
// the first that holds a 0x1A, which the caller scans place by place. Line
// feeds are counted in byte counters, summed every 127 blocks (two a block
// at the most), and only a block with a mark leaves the vectors. Returns
// where it stopped.
template <typename Candidates>
FWVER_AVX2 size_t scanWholeBlocks(const Candidates& candidates, const char* text, size_t from,
                                  size_t end, uint32_t* marks, Counted* counted) {
  const __m256i lineFeed = splat('\n'), textEnd = splat(kTextEnd);
  size_t at = from, count = counted->count;
  uint64_t feeds = counted->feeds;
  bool recordLine = counted->recordLine;
  while (end - at > 64) {
    __m256i counters = _mm256_setzero_si256();
    for (int blocks = 0; blocks < 127 && end - at > 64; ++blocks, at += 64) {
      const __m256i first = load(text + at), second = load(text + at + 32);
      const __m256i firstFeeds = _mm256_cmpeq_epi8(first, lineFeed);
      const __m256i secondFeeds = _mm256_cmpeq_epi8(second, lineFeed);
      const __m256i low = candidates(text + at);
      const __m256i high = candidates(text + at + 32);
      const __m256i ends =
          _mm256_or_si256(_mm256_cmpeq_epi8(first, textEnd), _mm256_cmpeq_epi8(second, textEnd));
      const __m256i any = _mm256_or_si256(_mm256_or_si256(low, high), ends);
      if (!_mm256_testz_si256(any, any)) {
        if (!_mm256_testz_si256(ends, ends)) {
          *counted = {count, feeds + sumOf(counters), recordLine};
          return at;
        }
        count += writeMarks(at, bitsOf(low, high), marks + count);
      }
      if (!recordLine) {
        const uint64_t lineFeeds = bitsOf(firstFeeds, secondFeeds);
        recordLine = (placesHolding(text + at, ':') &
                      (lineFeeds << 1 | uint64_t{text[at - 1] == '\n'})) != 0;
      }
      counters = _mm256_sub_epi8(counters, _mm256_add_epi8(firstFeeds, secondFeeds));
    }
    feeds += sumOf(counters);
  }
  *counted = {count, feeds, recordLine};
  return at;
}

// The counting scan's blocks from `at` to `end`, one at a time, of the
// places whose bits `bitsAt(text, at, starts)` gives (`starts`: the
// block's line starts), and its tally. Returns the count of
// marks.
template <typename Bits>
FWVER_AVX2 size_t scanLastBlocks(const Bits& bitsAt, const char* text, size_t at, size_t end,
                                 uint32_t* marks, Counted counted, LineTally* tally) {
  for (; at < end; at += 64) {
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    const uint64_t lineFeeds = placesHolding(text + at, '\n') & inRange;
    const uint64_t starts =
        placesHolding(text + at, ':') & (lineFeeds << 1 | uint64_t{text[at - 1] == '\n'}) & inRange;
    const uint64_t bits = bitsAt(text, at, starts) & inRange;
    const uint64_t ends = placesHolding(text + at, kTextEnd) & inRange;
    if (ends != 0) {
      const uint64_t before = (ends & (0 - ends)) - 1;
      tally->lineFeeds += counted.feeds + popCount(lineFeeds & before);
      tally->recordLine |= counted.recordLine || (starts & before) != 0;
      markBlock(at, bits, ends, marks, &counted.count);
      return counted.count;
    }
    counted.feeds += popCount(lineFeeds);
    counted.recordLine |= starts != 0;
    if (bits != 0) counted.count += writeMarks(at, bits, marks + counted.count);
  }
  tally->lineFeeds += counted.feeds;
  tally->recordLine |= counted.recordLine;
  return counted.count;
}

// The bits of a block's places that a counting scan marks: those the
// pattern passes, or (kEveryLine) every line's start.
template <unsigned kCubes, bool kEveryLine>
struct PlaceBits {
  const PlaceVectors* places;
  FWVER_AVX2 uint64_t operator()(const char* text, size_t at, uint64_t starts) const {
    if constexpr (kEveryLine) return starts;
    return bitsOf(candidatesAt<kCubes>(places, text + at),
                  candidatesAt<kCubes>(places, text + at + 32));
  }
};

// The scan that counts lines as it marks: of a near pattern whose cube
// places are kCubes, or of every line (kEveryLine).
template <unsigned kCubes, bool kEveryLine>
FWVER_AVX2 size_t scanCounting(const CandidatePattern* pattern, const char* text, size_t from,
                               size_t end, uint32_t* marks, LineTally* tally) {
  PlaceVectors places[4];
  if constexpr (!kEveryLine) placeVectorsOf(*pattern, places);
  Counted counted;
  size_t at = from;
  if constexpr (!kEveryLine) {
    at = scanWholeBlocks(PlaceCandidates<kCubes>{places}, text, from, end, marks, &counted);
  }
  return scanLastBlocks(PlaceBits<kCubes, kEveryLine>{places}, text, at, end, marks, counted,
                        tally);
}

// The bits of a block's places that a near scan by the tables marks: the
// tables decide the places before `cut`, the pattern's places the rest.
struct NearBits {
  NearCandidates candidates;
  const CandidatePattern* pattern;
  size_t cut;
  FWVER_AVX2 uint64_t operator()(const char* text, size_t at, uint64_t) const {
    uint64_t bits = bitsOf(candidates(text + at), candidates(text + at + 32));
    if (at < cut && cut - at >= 64) return bits;
    const uint64_t beforeCut = at < cut ? (uint64_t{1} << (cut - at)) - 1 : 0;
    bits &= beforeCut;
    for (uint64_t colons = placesHolding(text + at, ':') & ~beforeCut; colons != 0;
         colons &= colons - 1) {
      const unsigned place = lowestBit(colons);
      if (ihexPlacesPass(*pattern, text + at + place)) bits |= uint64_t{1} << place;
    }
    return bits;
  }
};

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

FWVER_AVX2 size_t scanIhexNearAvx2(const IhexNearLines& lines, const CandidatePattern& pattern,
                                   const char* text, size_t from, size_t end, uint32_t* marks,
                                   LineTally* tally) {
  if (!lines.usable) return scanIhexAvx2(&pattern, text, from, end, marks, tally);
  const NearCandidates candidates{{tableVector(lines.firstDigit), tableVector(lines.secondDigit),
                                   tableVector(lines.thirdDigit), tableVector(lines.typeRecord)}};
  const size_t cut = end - std::min(end - from, kIhexNearTail);
  if (!pattern.near) {
    // A field plan's scan for the version alone: no lines counted, and the
    // last places by the pattern's own scan.
    size_t count = 0;
    if (scanMarking(candidates, text, from, cut, marks, &count)) return count;
    return count + scanIhexAvx2(&pattern, text, cut, end, marks + count, tally);
  }
  Counted counted;
  const size_t at = scanWholeBlocks(candidates, text, from, cut, marks, &counted);
  return scanLastBlocks(NearBits{candidates, &pattern, cut}, text, at, end, marks, counted,
                        tally);
}
