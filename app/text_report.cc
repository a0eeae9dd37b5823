#include "app/text_report.h"

void writeReport(const VersionList& versions, int32_t maxVersionWidth, std::ostream& out) {
  if (versions.empty()) return;
  out << '\n';
  for (const VersionClass& version : versions) {
    out << version.reportLine(maxVersionWidth) << "\n";
  }
}

void TextReport::write(const Outcome& outcome) {
  switch (outcome.result) {
    case OutcomeResult::kVersion:
      versions_.push_back(outcome.version);
      widenVersionWidth(&maxVersionWidth_, outcome.version);
      break;
    case OutcomeResult::kUnableToOpen:
      out_ << "Unable to open " << outcome.name << "\n";
      break;
    case OutcomeResult::kUnableToRead:
      out_ << "Unable to read " << outcome.name << "\n";
      break;
    case OutcomeResult::kUnknownType:
      out_ << "Invalid Command Line - unknown file type";
      break;
    case OutcomeResult::kSearchFailed:
      out_ << "Unable to search " << outcome.name << "\n";
      break;
    case OutcomeResult::kNoVersion:
    case OutcomeResult::kShrank:  // as a file without a version always was
    case OutcomeResult::kNoMatch:
      break;
  }
}
