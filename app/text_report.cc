#include "app/text_report.h"

void writeReport(const VersionList& versions, std::ostream& out) {
  if (versions.empty()) return;
  out << '\n';
  for (const VersionClass& version : versions) {
    out << version.reportLine() << "\n";
  }
}

void TextReport::write(const Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::kVersion:
      versions_.push_back(outcome.version);
      break;
    case OutcomeKind::kUnableToOpen:
      out_ << "Unable to open " << outcome.name << "\n";
      break;
    case OutcomeKind::kUnableToRead:
      out_ << "Unable to read " << outcome.name << "\n";
      break;
    case OutcomeKind::kUnknownType:
      out_ << "Invalid Command Line - unknown file type";
      break;
    case OutcomeKind::kSearchFailed:
      out_ << "Unable to search " << outcome.name << "\n";
      break;
    case OutcomeKind::kNoVersion:
    case OutcomeKind::kNoMatch:
      break;
  }
}
