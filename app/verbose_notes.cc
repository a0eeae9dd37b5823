#include "app/verbose_notes.h"

void VerboseNotes::write(const Outcome& outcome) {
  if (outcome.mismatched()) {
    err_ << outcome.name << ": version " << outcome.version.versionText() << ", expected "
         << *outcome.expected << "\n";
  }
  if (outcome.result == OutcomeResult::kVersion && outcome.reason.empty()) return;
  err_ << outcome.name << ": " << outcome.reason << "\n";
}
