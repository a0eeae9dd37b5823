#include "app/verbose_notes.h"

#include "image/printable_text.h"

void VerboseNotes::write(const Outcome& outcome) {
  if (outcome.mismatched()) {
    err_ << nameText(outcome.name) << ": version " << outcome.version.versionText()
         << ", expected " << *outcome.expected;
    // A string that starts with no number fails every comparison: say why.
    if (numberlessUnderComparison(outcome.version, *outcome.expected)) {
      err_ << " (no leading number to compare)";
    }
    err_ << "\n";
  }
  if (outcome.result == OutcomeResult::kVersion && outcome.reason.empty()) return;
  err_ << nameText(outcome.name) << ": " << outcome.reason << "\n";
}
