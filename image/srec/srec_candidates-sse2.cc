// The candidate scan with SSE2, which every x86-64 processor has: sixteen
// places at a time. A place whose members make a cube is one masked
// compare; any other is compared with each member.
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "image/srec/srec_candidates.h"

namespace {

// Every byte `byte`.
inline __m128i splat(uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

// One place of a pattern, in vectors. A cube place is turned and
// compared once; any other is compared with each member.
struct PlaceVectors {
  __m128i fold, mask, value;
  const DigitPlace* place;
};

PlaceVectors placeVectors(const DigitPlace& place) {
  // Any character passes a place of every digit: nothing is compared.
  const uint8_t fixedBits = place.any ? 0 : static_cast<uint8_t>(~place.freeBits);
  const bool cube = place.any || place.cube;
  return {splat(place.fold), splat(cube ? place.mask & fixedBits : place.mask),
          splat(place.members[0] & fixedBits), &place};
}

// Which of the 16 characters `c` pass at `place`.
inline __m128i passes(const PlaceVectors& place, bool cube, __m128i c) {
  c = _mm_and_si128(_mm_or_si128(c, place.fold), place.mask);
  if (cube) return _mm_cmpeq_epi8(c, place.value);
  __m128i hits = _mm_setzero_si128();
  for (int i = 0; i < place.place->count; ++i) {
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(c, splat(place.place->members[i])));
  }
  return hits;
}

// The 16 characters at `at`.
inline __m128i load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The pattern in vectors.
struct PatternVectors {
  PlaceVectors places[4];
  PlaceVectors highPlaces[2];
  unsigned cubes;
  DigitLeads leads;
  bool near, fieldLines;
};

// Which of the 16 places at `at` have characters before them that pass
// the high places.
inline __m128i highDigitsPass(const PatternVectors& p, const char* at) {
  const DigitPlace& first = *p.highPlaces[0].place;
  const DigitPlace& second = *p.highPlaces[1].place;
  return _mm_and_si128(passes(p.highPlaces[0], first.any || first.cube, load(at - 2)),
                       passes(p.highPlaces[1], second.any || second.cube, load(at - 1)));
}

// A bit for each of the 16 places at `at` that is a candidate or ends the
// text; a candidate also needs a line feed at a lead's distance.
inline unsigned marksAt(const PatternVectors& p, const char* at) {
  const __m128i first = load(at);
  __m128i candidates = _mm_and_si128(
      _mm_and_si128(passes(p.places[0], p.cubes & 1, first),
                    passes(p.places[1], p.cubes & 2, load(at + 1))),
      _mm_and_si128(passes(p.places[2], p.cubes & 4, load(at + 2)),
                    passes(p.places[3], p.cubes & 8, load(at + 3))));
  {
    const __m128i high = p.fieldLines ? highDigitsPass(p, at) : splat(0xFF);
    __m128i lineFeeds = _mm_setzero_si128();
    for (size_t i = 0; i < p.leads.count; ++i) {
      const size_t lead = p.leads.leads[i];
      __m128i fed = _mm_cmpeq_epi8(load(at - lead - 1), splat('\n'));
      if (p.fieldLines) {
        fed = _mm_and_si128(fed, _mm_cmpeq_epi8(load(at - lead + 1),
                                                splat(dataTypeOfLead(lead))));
        if (lead >= kHighDigitsLead) fed = _mm_and_si128(fed, high);
      }
      lineFeeds = _mm_or_si128(lineFeeds, fed);
    }
    candidates = _mm_and_si128(candidates, lineFeeds);
  }
  const __m128i textEnds = _mm_cmpeq_epi8(first, splat(kTextEnd));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(candidates, textEnds)));
}

// The line feeds at `at`, and the characters 'S' behind one.
inline void linesAt(const char* at, unsigned* feeds, unsigned* recordLines) {
  const __m128i lineFeed = splat('\n');
  *feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at), lineFeed)));
  *recordLines = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpeq_epi8(load(at - 1), lineFeed), _mm_cmpeq_epi8(load(at), splat('S')))));
}

// The number of set bits of `bits`.
inline unsigned popCount(unsigned bits) {
#if defined(_MSC_VER)
  unsigned count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
#else
  return static_cast<unsigned>(__builtin_popcount(bits));
#endif
}

// The index of the lowest set bit of `bits`, which is not 0.
inline unsigned lowestBit(unsigned bits) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward(&index, bits);
  return index;
#else
  return static_cast<unsigned>(__builtin_ctz(bits));
#endif
}

}  // namespace

size_t scanCandidatesSse2(const CandidatePattern& pattern, const char* text, size_t from,
                          size_t end, uint32_t* marks, LineTally* tally) {
  PatternVectors p;
  for (int k = 0; k < 4; ++k) p.places[k] = placeVectors(pattern.places[k]);
  for (int k = 0; k < 2; ++k) p.highPlaces[k] = placeVectors(pattern.highPlaces[k]);
  p.fieldLines = pattern.fieldLines;
  p.cubes = pattern.cubes;
  p.leads = pattern.leads;
  p.near = pattern.near;
  size_t count = 0;
  LineTally seen;
  for (size_t at = from; at < end; at += 16) {
    const unsigned inRange = end - at < 16 ? (1u << (end - at)) - 1 : 0xFFFF;
    unsigned feeds = 0, recordLines = 0;
    if (p.near) linesAt(text + at, &feeds, &recordLines);
    for (unsigned bits = marksAt(p, text + at) & inRange; bits != 0; bits &= bits - 1) {
      const size_t offset = lowestBit(bits);
      marks[count++] = static_cast<uint32_t>(at + offset);
      if (text[at + offset] == kTextEnd) {
        // What stands before the text's end, and no more.
        const unsigned before = (1u << offset) - 1;
        seen.lineFeeds += popCount(feeds & before);
        seen.recordLine |= (recordLines & before) != 0;
        if (p.near) {
          tally->lineFeeds += seen.lineFeeds;
          tally->recordLine |= seen.recordLine;
        }
        return count;
      }
    }
    seen.lineFeeds += popCount(feeds & inRange);
    seen.recordLine |= (recordLines & inRange) != 0;
  }
  if (p.near) {
    tally->lineFeeds += seen.lineFeeds;
    tally->recordLine |= seen.recordLine;
  }
  return count;
}
