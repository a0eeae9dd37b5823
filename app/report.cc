#include "app/report.h"

void writeReport(const VersionList& versions, std::ostream& out) {
  if (versions.empty()) return;
  out << '\n';
  for (const VersionClass& version : versions) {
    out << version.reportLine() << "\n";
  }
}
