// The versions found in one run, and the report written from them.
#ifndef FWVER_APP_REPORT_H_
#define FWVER_APP_REPORT_H_

#include <ostream>
#include <vector>

#include "version/version_class.h"

// The valid versions of the run, in the order the files were examined.
using VersionList = std::vector<VersionClass>;

// Writes nothing for an empty list; otherwise a line feed, then each
// record's report line and a line feed.
void writeReport(const VersionList& versions, std::ostream& out);

#endif  // FWVER_APP_REPORT_H_
