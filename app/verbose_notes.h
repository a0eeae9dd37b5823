// The verbose notes: one line on standard error for each outcome but a
// version, saying why, and for each version other than the expected one.
#ifndef FWVER_APP_VERBOSE_NOTES_H_
#define FWVER_APP_VERBOSE_NOTES_H_

#include <ostream>
#include <string>

#include "app/outcome_writer.h"

class VerboseNotes : public OutcomeWriter {
 public:
  explicit VerboseNotes(std::ostream& err) : err_(err) {}
  // Writes "NAME: reason" for every outcome but a version (and for a
  // version read by address past erased fields), and "NAME: version V,
  // expected E" for a version other than --expect's; for each component
  // of a match read at named locations, as "NAME [COMPONENT]".
  void write(const Outcome& outcome) override;

 private:
  // The notes of `outcome`, of the match or component that `label` names.
  void note(const Outcome& outcome, const std::string& label);

  std::ostream& err_;
};

#endif  // FWVER_APP_VERBOSE_NOTES_H_
