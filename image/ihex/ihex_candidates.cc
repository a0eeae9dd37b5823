// The Intel HEX scans in plain C++, for any processor, and the choice of
// the fastest scan.
#include "image/ihex/ihex_candidates.h"

#include "read/cpu_features.h"

namespace {

// The scan of every place from `from` on, which marks the ':' that
// `passes(p, lineStart)` passes, and counts lines when `counting` asks.
template <typename Marks>
size_t scanEach(const Marks& passes, bool counting, const char* text, size_t from, size_t end,
                uint32_t* marks, LineTally* tally) {
  size_t count = 0;
  LineTally seen;
  for (size_t p = from; p < end; ++p) {
    const char c = text[p];
    // The end character is marked whatever `passes` would say, and nothing after it is marked or
    // counted.
    if (c == kTextEnd) {
      marks[count++] = static_cast<uint32_t>(p);
      break;
    }
    seen.lineFeeds += c == '\n';
    if (c != ':') continue;
    // At `from` this reads the character before the range, so `from` must be at least 1.
    const bool lineStart = text[p - 1] == '\n';
    // Noted before `passes` is asked, so a line start counts even when its line goes unmarked.
    seen.recordLine |= lineStart;
    if (passes(p, lineStart)) marks[count++] = static_cast<uint32_t>(p);
  }
  // Adds to what the caller's tally holds, so successive blocks sum up; without `counting` it
  // stays untouched.
  if (counting) {
    tally->lineFeeds += seen.lineFeeds;
    tally->recordLine |= seen.recordLine;
  }
  return count;
}

}  // namespace

size_t scanIhexScalar(const CandidatePattern* pattern, const char* text, size_t from, size_t end,
                      uint32_t* marks, LineTally* tally) {
  const auto passes = [&](size_t p, bool lineStart) {
    // With a pattern, `lineStart` is ignored, so a ':' inside a line can be marked. A ':' at end -
    // 1 has its type digit p[8] read at end + 7, within the overread.
    return pattern == nullptr ? lineStart : ihexPlacesPass(*pattern, text + p);
  };
  return scanEach(passes, pattern == nullptr || pattern->near, text, from, end, marks, tally);
}

size_t scanIhexNearScalar(const IhexNearLines& lines, const CandidatePattern& pattern,
                          const char* text, size_t from, size_t end, uint32_t* marks,
                          LineTally* tally) {
  if (!lines.usable) return scanIhexScalar(&pattern, text, from, end, marks, tally);
  const auto passes = [&](size_t p, bool) {
    // `p` is below `end`, so the unsigned difference cannot wrap.
    return end - p <= kIhexNearTail ? ihexPlacesPass(pattern, text + p)
                                   : ihexNearLinePasses(lines, text + p);
  };
  return scanEach(passes, pattern.near, text, from, end, marks, tally);
}

std::vector<IhexScanner> availableIhexScanners() {
  // The scalar scan is there on every processor, so the list is never empty and back() below is
  // valid.
  std::vector<IhexScanner> scanners = {{"scalar", scanIhexScalar, scanIhexNearScalar}};
#if defined(FWVER_X86_64_SCANS)
  if (cpuRunsAvx2()) scanners.push_back({"avx2", scanIhexAvx2, scanIhexNearAvx2});
#endif
  return scanners;
}

const IhexScanner& fastestIhexScanner() {
  // Chosen once, on the first call, and copied out of the temporary list, so the reference stays
  // good.
  static const IhexScanner fastest = availableIhexScanners().back();
  return fastest;
}
