// The Intel HEX scan in plain C++, for any processor, and the choice of
// the fastest scan.
#include "image/ihex/ihex_candidates.h"

#include "read/cpu_features.h"

namespace {

// Whether the line that starts at `p` can be a record of type 01, 02 or
// 04: its type's second digit is one of 1 to 7, a look that lets a few
// other types through.
bool mayBeTypeRecord(const char* p) { return p[8] >= '1' && p[8] <= '7'; }

// Whether the four characters of the address field of the line at `p`
// pass the places of `pattern`.
bool addressPasses(const CandidatePattern& pattern, const char* p) {
  unsigned passed = 0;
  for (int k = 0; k < 4; ++k) passed |= pattern.classes[static_cast<uint8_t>(p[3 + k])] & (1u << k);
  return passed == 0xF;
}

}  // namespace

size_t scanIhexScalar(const CandidatePattern* pattern, const char* text, size_t from, size_t end,
                      uint32_t* marks, LineTally* tally) {
  size_t count = 0;
  LineTally seen;
  for (size_t p = from; p < end; ++p) {
    const char c = text[p];
    if (c == kTextEnd) {
      marks[count++] = static_cast<uint32_t>(p);
      break;
    }
    seen.lineFeeds += c == '\n';
    if (c != ':') continue;
    const bool lineStart = text[p - 1] == '\n';
    seen.recordLine |= lineStart;
    if (pattern == nullptr ? lineStart
                           : mayBeTypeRecord(text + p) || addressPasses(*pattern, text + p)) {
      marks[count++] = static_cast<uint32_t>(p);
    }
  }
  if (pattern == nullptr || pattern->near) {
    tally->lineFeeds += seen.lineFeeds;
    tally->recordLine |= seen.recordLine;
  }
  return count;
}

std::vector<IhexScanner> availableIhexScanners() {
  std::vector<IhexScanner> scanners = {{"scalar", scanIhexScalar}};
#if defined(FWVER_X86_64_SCANS)
  if (cpuRunsAvx2()) scanners.push_back({"avx2", scanIhexAvx2});
#endif
  return scanners;
}

const IhexScanner& fastestIhexScanner() {
  static const IhexScanner fastest = availableIhexScanners().back();
  return fastest;
}
