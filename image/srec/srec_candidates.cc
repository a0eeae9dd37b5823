/*
 * Builds the patterns that the scans search for and picks the scan that runs them. Both patterns
 * take their leads from makeDigitLeads; the near one also reaches kSRecordMostDataBytes - 1 below
 * a location.
 */
#include "image/srec/srec_candidates.h"

#include "image/srec/srecord_line.h"
#include "read/cpu_features.h"

CandidatePattern makeLocationPattern(const LocationSet& set) {
  return makeCandidatePattern(set, 0, false, makeDigitLeads(set));
}

CandidatePattern makeNearPattern(const LocationSet& set) {
  return makeCandidatePattern(set, kSRecordMostDataBytes - 1, true, makeDigitLeads(set));
}

DigitLeads makeDigitLeads(const LocationSet& set) {
  DigitLeads result;
  for (size_t bytes = 4; bytes >= 2; --bytes) {
    bool used = false, fits = false;
    for (const SRecordAddressSize& row : sRecordAddressSizes) used |= row.addressBytes == bytes;
    for (const VersionLocation& location : set.locations) {
      // Two shifts, because with four bytes a single shift by 32 is undefined for a 32-bit
      // address. 0x82000 leaves 0 for three and four bytes, but 8 for two.
      fits |= location.targetAddress >> (8 * bytes - 1) >> 1 == 0;
    }
    if (used && fits) result.leads[result.count++] = 2 * bytes;
  }
  return result;
}

std::vector<CandidateScanner> availableCandidateScanners() {
  std::vector<CandidateScanner> scanners = {{"scalar", scanCandidatesScalar}};
#if defined(FWVER_X86_64_SCANS)
  scanners.push_back({"sse2", scanCandidatesSse2});
  if (cpuRunsAvx2()) scanners.push_back({"avx2", scanCandidatesAvx2});
#endif
  return scanners;
}

const CandidateScanner& fastestCandidateScanner() {
  // Relies on the list ending with the fastest; the copy outlives the temporary vector.
  static const CandidateScanner fastest = availableCandidateScanners().back();
  return fastest;
}
