// The verbose notes: one line on standard error for each match without a
// version and each pattern that matched nothing, saying why.
#ifndef FWVER_APP_VERBOSE_NOTES_H_
#define FWVER_APP_VERBOSE_NOTES_H_

#include <ostream>

#include "app/outcome_writer.h"

class VerboseNotes : public OutcomeWriter {
 public:
  explicit VerboseNotes(std::ostream& err) : err_(err) {}
  // Writes "NAME: reason" for every outcome but a version.
  void write(const Outcome& outcome) override;

 private:
  std::ostream& err_;
};

#endif  // FWVER_APP_VERBOSE_NOTES_H_
