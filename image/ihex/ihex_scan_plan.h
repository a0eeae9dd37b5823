// What reading Intel HEX text needs to know of a run's locations, made
// once per run: the patterns of the scan for the version alone and of the
// near scan of an explained reading.
#ifndef FWVER_IMAGE_IHEX_IHEX_SCAN_PLAN_H_
#define FWVER_IMAGE_IHEX_IHEX_SCAN_PLAN_H_

#include "image/candidate_pattern.h"
#include "version/version_locations.h"

struct IhexScanPlan {
  LocationSet locations;
  CandidatePattern locationPattern;  // records that start at a location
  CandidatePattern nearPattern;      // also those that may cover one
};

// The plan for the locations of `set`.
IhexScanPlan makeIhexScanPlan(const LocationSet& set);

#endif  // FWVER_IMAGE_IHEX_IHEX_SCAN_PLAN_H_
