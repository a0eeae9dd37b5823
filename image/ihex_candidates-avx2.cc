// The Intel HEX scan with AVX2, chosen at run time where the processor has
// it: 64 places at a time, first for the lines that start there, then, only
// where one does, for its type and address field.
#include <array>
#include <utility>

#include "image/ihex_candidates.h"
#include "image/scan_avx2.h"

namespace {

using namespace scan_avx2;  // NOLINT: the shared pieces of every AVX2 scan

// The 64 lines at `at` that are records of type 01, 02 or 04.
FWVER_AVX2 inline uint64_t typeRecordsAt(const char* at) {
  return placesHolding(at + 7, '0') &
         (placesHolding(at + 8, '1') | placesHolding(at + 8, '2') | placesHolding(at + 8, '4'));
}

// The scan of a pattern whose cube places are kCubes; kEveryLine, of every
// line, counted.
template <unsigned kCubes, bool kEveryLine>
FWVER_AVX2 size_t scan(const CandidatePattern* pattern, const char* text, size_t from,
                       size_t end, uint32_t* marks, LineTally* tally) {
  PlaceVectors places[4];
  if constexpr (!kEveryLine) placeVectorsOf(*pattern, places);
  size_t count = 0;
  uint64_t feeds = 0;
  bool recordLine = false;
  for (size_t at = from; at < end; at += 64) {
    const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
    const uint64_t lineFeeds = placesHolding(text + at, '\n') & inRange;
    const uint64_t starts =
        placesHolding(text + at, ':') & (lineFeeds << 1 | uint64_t{text[at - 1] == '\n'}) & inRange;
    const uint64_t ends = placesHolding(text + at, kTextEnd) & inRange;
    uint64_t bits = starts;
    if constexpr (!kEveryLine) {
      if ((starts | ends) == 0) continue;
      bits &= typeRecordsAt(text + at) |
              bitsOf(passingAt<kCubes, 4>(places, text + at + 3),
                     passingAt<kCubes, 4>(places, text + at + 35));
    }
    if (ends != 0) {
      const uint64_t before = (ends & (0 - ends)) - 1;
      if constexpr (kEveryLine) {
        tally->lineFeeds += feeds + popCount(lineFeeds & before);
        tally->recordLine |= recordLine || (starts & before) != 0;
      }
      markBlock(at, bits, ends, marks, &count);
      return count;
    }
    feeds += popCount(lineFeeds);
    recordLine |= starts != 0;
    count += writeMarks(at, bits, marks + count);
  }
  if constexpr (kEveryLine) {
    tally->lineFeeds += feeds;
    tally->recordLine |= recordLine;
  }
  return count;
}

template <unsigned... kCubes>
constexpr std::array<IhexScan, 16> patternScans(std::integer_sequence<unsigned, kCubes...>) {
  return {scan<kCubes, false>...};
}

constexpr std::array<IhexScan, 16> kPatternScans =
    patternScans(std::make_integer_sequence<unsigned, 16>());

}  // namespace

FWVER_AVX2 size_t scanIhexAvx2(const CandidatePattern* pattern, const char* text, size_t from,
                               size_t end, uint32_t* marks, LineTally* tally) {
  if (pattern == nullptr) return scan<0, true>(pattern, text, from, end, marks, tally);
  return kPatternScans[pattern->cubes & 15](pattern, text, from, end, marks, tally);
}
