// A writer of the run's outcomes: the text report, the JSON report, the
// verbose notes. Each sees every outcome as it comes, then the end.
#ifndef FWVER_APP_OUTCOME_WRITER_H_
#define FWVER_APP_OUTCOME_WRITER_H_

#include "app/outcome.h"

class OutcomeWriter {
 public:
  virtual ~OutcomeWriter() = default;
  // Takes one outcome, in the order of examination.
  virtual void write(const Outcome& outcome) = 0;
  // Takes the end of the run.
  virtual void finish() {}
};

#endif  // FWVER_APP_OUTCOME_WRITER_H_
