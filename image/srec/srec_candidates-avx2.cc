// The S-record candidate scans with AVX2, chosen at run time where the
// processor has it: 64 places at a time. A place whose members make a cube
// is one masked compare; any other is looked up with one byte shuffle by
// low nibble.
//
// The file is compiled for the processors that every build runs on; only
// its own functions are marked for AVX2 (FWVER_AVX2), each of them. An
// inline function of a library that they call is compiled, out of line,
// as every other file compiles it, and so can stand in for the others'
// copies without using AVX2.
#include <array>
#include <utility>

#include "image/scan_avx2.h"
#include "image/srec/srec_candidates.h"

namespace {

using namespace scan_avx2;  // NOLINT: the shared pieces of every AVX2 scan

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

// The 32 places at `at` with a line feed one character before a data line
// of the type of its address width that starts a lead before them, kLeads
// as anchoredAt takes them, whose two characters before them pass `high`
// where the line's lead has its high digits there.
template <unsigned kLeads>
FWVER_AVX2 inline __m256i fieldLinesAt(const PlaceVectors* high, const char* at) {
  const __m256i lineFeed = splat('\n');
  __m256i anchored = _mm256_setzero_si256();
  if constexpr ((kLeads & 1) != 0) {
    anchored = _mm256_and_si256(_mm256_cmpeq_epi8(load(at - 9), lineFeed),
                                _mm256_cmpeq_epi8(load(at - 7), splat(dataTypeOfLead(8))));
  }
  if constexpr ((kLeads & 2) != 0) {
    anchored = _mm256_or_si256(
        anchored, _mm256_and_si256(_mm256_cmpeq_epi8(load(at - 7), lineFeed),
                                   _mm256_cmpeq_epi8(load(at - 5), splat(dataTypeOfLead(6)))));
  }
  if constexpr ((kLeads & 3) != 0) {
    anchored = _mm256_and_si256(anchored,
                                _mm256_and_si256(passes<false>(high[0], load(at - 2)),
                                                 passes<false>(high[1], load(at - 1))));
  }
  if constexpr ((kLeads & 4) != 0) {
    anchored = _mm256_or_si256(
        anchored, _mm256_and_si256(_mm256_cmpeq_epi8(load(at - 5), lineFeed),
                                   _mm256_cmpeq_epi8(load(at - 3), splat(dataTypeOfLead(4)))));
  }
  return anchored;
}

// What a scan sees of the 64 characters at `at`: the places that pass the
// first kPlaces places behind a line start at a lead, and those that end
// the text.
struct Look64 {
  __m256i low, high;        // passing, characters 0-31 and 32-63
  __m256i lowEnd, highEnd;  // kTextEnd
};

template <unsigned kCubes, unsigned kPlaces, unsigned kLeads>
FWVER_AVX2 inline Look64 lookAt64(const PlaceVectors* places, const char* at) {
  const __m256i textEnd = splat(kTextEnd);
  return {_mm256_and_si256(passingAt<kCubes, kPlaces>(places, at), anchoredAt<kLeads>(at)),
          _mm256_and_si256(passingAt<kCubes, kPlaces>(places, at + 32), anchoredAt<kLeads>(at + 32)),
          _mm256_cmpeq_epi8(load(at), textEnd), _mm256_cmpeq_epi8(load(at + 32), textEnd)};
}

// Whether anything passes or ends the text among the 64 characters.
FWVER_AVX2 inline bool anyIn(const Look64& look) {
  const __m256i any = _mm256_or_si256(_mm256_or_si256(look.low, look.high),
                                      _mm256_or_si256(look.lowEnd, look.highEnd));
  return !_mm256_testz_si256(any, any);
}

// The places among the 64 characters below `inRange` that end the text.
FWVER_AVX2 inline uint64_t endsIn(const Look64& look, uint64_t inRange) {
  const __m256i anyEnd = _mm256_or_si256(look.lowEnd, look.highEnd);
  return _mm256_testz_si256(anyEnd, anyEnd) ? 0 : bitsOf(look.lowEnd, look.highEnd) & inRange;
}

// Marks the places that pass in `look`, the 64 characters at `at`, below
// `end`, up to the first that ends the text; true when one does.
FWVER_AVX2 inline bool markLook(size_t at, size_t end, const Look64& look, uint32_t* marks,
                                size_t* count) {
  const uint64_t inRange = end - at < 64 ? (uint64_t{1} << (end - at)) - 1 : ~uint64_t{0};
  return markBlock(at, bitsOf(look.low, look.high) & inRange, endsIn(look, inRange), marks, count);
}

// The 32 places at `at` that pass places 2 and 3 of the pattern.
template <unsigned kCubes>
FWVER_AVX2 inline __m256i passingLastTwoAt(const PlaceVectors* places, const char* at) {
  return _mm256_and_si256(passes<(kCubes & 4) != 0>(places[2], load(at + 2)),
                          passes<(kCubes & 8) != 0>(places[3], load(at + 3)));
}

// The scan of a location pattern whose cube places are kCubes and whose
// leads are kLeads. Most runs of 64 characters hold no line start whose
// first two low digits pass, nor a text end: those are passed over after
// half the work of a full look.
template <unsigned kCubes, unsigned kLeads>
FWVER_AVX2 size_t scanLocations(const CandidatePattern& pattern, const char* text, size_t from,
                                size_t end, uint32_t* marks, LineTally*) {
  PlaceVectors places[4];
  placeVectorsOf(pattern, places);
  const __m256i textEnd = splat(kTextEnd);
  size_t count = 0;
  for (size_t at = from; at < end; at += 64) {
    const char* const chars = text + at;
    const __m256i low =
        _mm256_and_si256(passingAt<kCubes, 2>(places, chars), anchoredAt<kLeads>(chars));
    const __m256i high = _mm256_and_si256(passingAt<kCubes, 2>(places, chars + 32),
                                          anchoredAt<kLeads>(chars + 32));
    const Look64 first = {low, high, _mm256_cmpeq_epi8(load(chars), textEnd),
                          _mm256_cmpeq_epi8(load(chars + 32), textEnd)};
    if (!anyIn(first)) continue;
    const Look64 look = {_mm256_and_si256(low, passingLastTwoAt<kCubes>(places, chars)),
                         _mm256_and_si256(high, passingLastTwoAt<kCubes>(places, chars + 32)),
                         first.lowEnd, first.highEnd};
    if (!anyIn(look)) continue;
    if (markLook(at, end, look, marks, &count)) return count;
  }
  return count;
}

// The scan of a location pattern of field lines, whose places 2 and 3 let
// every character through, as they do for the span of addresses a field's
// lines cover, whose cube places of 0 and 1 are kCubes and whose leads are
// kLeads.
template <unsigned kCubes, unsigned kLeads>
FWVER_AVX2 size_t scanFields(const CandidatePattern& pattern, const char* text, size_t from,
                             size_t end, uint32_t* marks, LineTally*) {
  PlaceVectors places[4], high[2];
  placeVectorsOf(pattern, places);
  for (int k = 0; k < 2; ++k) high[k] = placeVectors(pattern.highPlaces[k]);
  const __m256i textEnd = splat(kTextEnd);
  size_t count = 0;
  for (size_t at = from; at < end; at += 64) {
    // Few places start field lines: the low digits are looked at only in
    // a block that has one.
    const char* p = text + at;
    Look64 look = {fieldLinesAt<kLeads>(high, p), fieldLinesAt<kLeads>(high, p + 32),
                   _mm256_cmpeq_epi8(load(p), textEnd), _mm256_cmpeq_epi8(load(p + 32), textEnd)};
    if (!anyIn(look)) continue;
    look.low = _mm256_and_si256(look.low, passingAt<kCubes, 2>(places, p));
    look.high = _mm256_and_si256(look.high, passingAt<kCubes, 2>(places, p + 32));
    if (!anyIn(look)) continue;
    if (markLook(at, end, look, marks, &count)) return count;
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
    const Look64 look = lookAt64<kCubes, 2, kLeads>(places, text + at);
    if (anyIn(look)) {
      const uint64_t ends = endsIn(look, inRange);
      const uint64_t before = ends & (0 - ends);
      if (ends != 0) {
        tally->lineFeeds += feeds + popCount(lineFeeds & (before - 1));
        tally->recordLine = seen || (recordBits & (before - 1)) != 0;
        markBlock(at, bitsOf(look.low, look.high) & inRange, ends, marks, &count);
        return count;
      }
      count += writeMarks(at, bitsOf(look.low, look.high) & inRange, marks + count);
    }
    feeds += popCount(lineFeeds);
    seen |= recordBits != 0;
  }
  tally->lineFeeds += feeds;
  tally->recordLine = seen;
  return count;
}

// The location scan for each set of cube places (bits 0 to 3 of the
// index) and of leads (bits 4 to 6).
template <unsigned... kIndex>
constexpr std::array<CandidateScan, 128> locationScans(std::integer_sequence<unsigned, kIndex...>) {
  return {scanLocations<(kIndex & 15), (kIndex >> 4)>...};
}

// The near scan for each set of cube places of 0 and 1 (bits 0 and 1 of
// the index) and of leads (bits 2 to 4).
template <unsigned... kIndex>
constexpr std::array<CandidateScan, 32> nearScans(std::integer_sequence<unsigned, kIndex...>) {
  return {scanNear<(kIndex & 3), (kIndex >> 2)>...};
}

// The field scan for each set of cube places of 0 and 1 (bits 0 and 1 of
// the index) and of leads (bits 2 to 4).
template <unsigned... kIndex>
constexpr std::array<CandidateScan, 32> fieldScans(std::integer_sequence<unsigned, kIndex...>) {
  return {scanFields<(kIndex & 3), (kIndex >> 2)>...};
}

constexpr std::array<CandidateScan, 128> kLocationScans =
    locationScans(std::make_integer_sequence<unsigned, 128>());
constexpr std::array<CandidateScan, 32> kNearScans =
    nearScans(std::make_integer_sequence<unsigned, 32>());
constexpr std::array<CandidateScan, 32> kFieldScans =
    fieldScans(std::make_integer_sequence<unsigned, 32>());

// The leads of `pattern` as kLeads bits: bit i for the lead 8 - 2i.
unsigned leadBits(const DigitLeads& leads) {
  unsigned bits = 0;
  for (size_t i = 0; i < leads.count; ++i) bits |= 1u << ((8 - leads.leads[i]) / 2);
  return bits;
}

}  // namespace

FWVER_AVX2 size_t scanCandidatesAvx2(const CandidatePattern& pattern, const char* text,
                                     size_t from, size_t end, uint32_t* marks, LineTally* tally) {
  const bool spansLowPlaces = pattern.places[2].any && pattern.places[3].any;
  if (pattern.fieldLines) {
    // A pattern of field lines is a field plan's, which lets every
    // character through at places 2 and 3; one that did not would take the
    // plain vector scan.
    if (!spansLowPlaces) return scanCandidatesSse2(pattern, text, from, end, marks, tally);
    const unsigned index = (pattern.cubes & 3) | leadBits(pattern.leads) << 2;
    return kFieldScans[index](pattern, text, from, end, marks, tally);
  }
  if (!pattern.near) {
    const unsigned index = (pattern.cubes & 15) | leadBits(pattern.leads) << 4;
    return kLocationScans[index](pattern, text, from, end, marks, tally);
  }
  // A near pattern always lets every character through at places 2 and 3;
  // one that did not would take the plain vector scan.
  if (!spansLowPlaces) {
    return scanCandidatesSse2(pattern, text, from, end, marks, tally);
  }
  const unsigned index = (pattern.cubes & 3) | leadBits(pattern.leads) << 2;
  return kNearScans[index](pattern, text, from, end, marks, tally);
}
