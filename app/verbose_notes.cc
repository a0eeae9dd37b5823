#include "app/verbose_notes.h"

#include "image/printable_text.h"

void VerboseNotes::write(const Outcome& outcome) {
  if (!outcome.noDigest.empty()) {
    err_ << nameText(outcome.name) << ": no digest: " << outcome.noDigest << "\n";
  }
  if (outcome.components.empty()) {
    note(outcome, nameText(outcome.name));
    return;
  }
  for (const Outcome& component : outcome.components) {
    note(component, nameText(outcome.name) + " [" + component.name + "]");
  }
  // Beside named locations, a file in which --scan found no header.
  if (!outcome.reason.empty()) err_ << nameText(outcome.name) << ": " << outcome.reason << "\n";
}

void VerboseNotes::note(const Outcome& outcome, const std::string& label) {
  if (outcome.mismatched()) {
    err_ << label << ": version " << outcome.version.versionText() << ", expected "
         << *outcome.expected;
    // A string that starts with no number fails every comparison: say why.
    if (numberlessUnderComparison(outcome.version, *outcome.expected,
                                  outcome.textComparison)) {
      err_ << " (no leading number to compare)";
    }
    err_ << "\n";
  }
  if (outcome.result == OutcomeResult::kVersion && outcome.reason.empty()) return;
  err_ << label << ": " << outcome.reason << "\n";
}
