// The exit status of --check: what the outcomes of the run come to.
#ifndef FWVER_APP_CHECK_STATUS_H_
#define FWVER_APP_CHECK_STATUS_H_

#include "app/outcome_writer.h"

class CheckStatus : public OutcomeWriter {
 public:
  void write(const Outcome& outcome) override;
  // 0 when every match gave a version (the expected one, with --expect), 1
  // when some gave none or another and nothing went wrong, 2 when something
  // went wrong.
  int exitCode() const { return failed_ ? 2 : missing_ ? 1 : 0; }

 private:
  bool missing_ = false;  // a match without a version, or with another
  bool failed_ = false;   // anything that kept a match from being read
};

#endif  // FWVER_APP_CHECK_STATUS_H_
