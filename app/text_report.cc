#include "app/text_report.h"

#include <string>

void writeReport(const VersionList& versions, int32_t maxVersionWidth, std::ostream& out) {
  if (versions.empty()) return;
  // The lines go out a few at a time, not one by one: a report of
  // thousands of files is written after the last of them is read.
  std::string text = "\n";
  for (const VersionClass& version : versions) {
    text += version.reportLine(maxVersionWidth);
    text += '\n';
    if (text.size() >= 64 * 1024) {
      out << text;
      text.clear();
    }
  }
  out << text;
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
