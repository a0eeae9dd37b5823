#include "app/text_report.h"

#include <string>
#include <string_view>

#include "image/printable_text.h"
#include "version/version_class.h"

void TextReport::finish() {
  if (lines_.empty()) return;
  // The lines go out a few at a time, not one by one: a report of
  // thousands of files is written after the last of them is read.
  std::string text = "\n";
  const std::string_view texts = texts_;
  for (const PendingLine& line : lines_) {
    appendReportLine(&text, texts.substr(line.at, line.versionSize),
                     texts.substr(line.at + line.versionSize, line.nameSize), maxVersionWidth_);
    text += '\n';
    if (text.size() >= 64 * 1024) {
      out_ << text;
      text.clear();
    }
  }
  out_ << text;
}

void TextReport::keep(const VersionClass& version) {
  const std::string text = version.versionText();
  const std::string name = nameText(version.fileName);
  lines_.push_back({texts_.size(), static_cast<uint32_t>(text.size()),
                    static_cast<uint32_t>(name.size())});
  texts_ += text;
  texts_ += name;
  widenVersionWidth(&maxVersionWidth_, text);
}

void TextReport::write(const Outcome& outcome) {
  switch (outcome.result) {
    case OutcomeResult::kVersion:
      keep(outcome.version);
      break;
    case OutcomeResult::kUnableToOpen:
      out_ << "Unable to open " << nameText(outcome.name) << "\n";
      break;
    case OutcomeResult::kUnableToRead:
      out_ << "Unable to read " << nameText(outcome.name) << "\n";
      break;
    case OutcomeResult::kUnknownType:
      out_ << "Invalid Command Line - unknown file type";
      break;
    case OutcomeResult::kSearchFailed:
      out_ << "Unable to search " << nameText(outcome.name) << "\n";
      break;
    case OutcomeResult::kNoVersion:
    case OutcomeResult::kShrank:  // as a file without a version always was
    case OutcomeResult::kNoMatch:
      break;
  }
}
