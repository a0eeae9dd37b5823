#include "image/srec_candidates.h"

#if defined(FWVER_X86_64_SCANS) && defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace {

#if defined(FWVER_X86_64_SCANS)
// Whether the processor, and the operating system, run the AVX2 scan: it
// needs AVX2 and POPCNT, which every processor with AVX2 has.
bool runsAvx2Scan() {
#if defined(_MSC_VER)
  int regs[4];
  __cpuid(regs, 1);
  const bool popcnt = (regs[2] & (1 << 23)) != 0;
  const bool osSavesAvx = (regs[2] & (1 << 27)) != 0 && (regs[2] & (1 << 28)) != 0 &&
                          (_xgetbv(0) & 0x6) == 0x6;
  if (!popcnt || !osSavesAvx) return false;
  __cpuidex(regs, 7, 0);
  return (regs[1] & (1 << 5)) != 0;
#else
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
}
#endif

}  // namespace

std::vector<CandidateScanner> availableCandidateScanners() {
  std::vector<CandidateScanner> scanners = {
      {"scalar", scanCandidatesScalar, scanNearCandidatesScalar}};
#if defined(FWVER_X86_64_SCANS)
  scanners.push_back({"sse2", scanCandidatesSse2, scanNearCandidatesSse2});
  if (runsAvx2Scan()) scanners.push_back({"avx2", scanCandidatesAvx2, scanNearCandidatesAvx2});
#endif
  return scanners;
}

const CandidateScanner& fastestCandidateScanner() {
  static const CandidateScanner fastest = availableCandidateScanners().back();
  return fastest;
}
