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
    const std::string_view name = texts.substr(line.at + line.versionSize, line.nameSize);
    if (line.digest) {
      text += "Digest: sha256:";
      text += texts.substr(line.at, line.versionSize);
      text += " - ";
      text += name;
    } else {
      appendReportLine(&text, texts.substr(line.at, line.versionSize), name, maxVersionWidth_);
    }
    text += '\n';
    if (text.size() >= 64 * 1024) {
      out_ << text;
      text.clear();
    }
  }
  out_ << text;
}

void TextReport::keep(const VersionClass& version, const std::string& name) {
  const std::string text = version.versionText();
  lines_.push_back({texts_.size(), static_cast<uint32_t>(text.size()),
                    static_cast<uint32_t>(name.size())});
  texts_ += text;
  texts_ += name;
  widenVersionWidth(&maxVersionWidth_, text);
}

void TextReport::keepDigest(const std::string& sha256, const std::string& name) {
  lines_.push_back({texts_.size(), static_cast<uint32_t>(sha256.size()),
                    static_cast<uint32_t>(name.size()), true});
  texts_ += sha256;
  texts_ += name;
}

void TextReport::write(const Outcome& outcome) {
  // A line for each component that gave a version: "FILE [NAME]".
  for (const Outcome& component : outcome.components) {
    if (component.result != OutcomeResult::kVersion) continue;
    keep(component.version, nameText(outcome.name) + " [" + component.name + "]");
  }
  switch (outcome.result) {
    case OutcomeResult::kVersion:
      if (outcome.components.empty()) keep(outcome.version, nameText(outcome.version.fileName));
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
      break;
    case OutcomeResult::kShrank:  // as a file without a version always was
    case OutcomeResult::kNoMatch:
      break;
  }
  // After the file's version lines, also for a file without a version.
  if (!outcome.sha256.empty()) keepDigest(outcome.sha256, nameText(outcome.name));
}
