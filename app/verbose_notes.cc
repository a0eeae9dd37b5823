#include "app/verbose_notes.h"

void VerboseNotes::write(const Outcome& outcome) {
  if (outcome.result == OutcomeResult::kVersion) return;
  err_ << outcome.name << ": " << outcome.reason << "\n";
}
