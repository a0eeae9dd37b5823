// The JSON report: one object per outcome, one per line, written at once.
#ifndef FWVER_APP_JSON_REPORT_H_
#define FWVER_APP_JSON_REPORT_H_

#include <ostream>
#include <string>

#include "app/outcome_writer.h"

// The JSON object of one outcome, without a line end.
std::string jsonLine(const Outcome& outcome);

class JsonReport : public OutcomeWriter {
 public:
  explicit JsonReport(std::ostream& out) : out_(out) {}
  void write(const Outcome& outcome) override { out_ << jsonLine(outcome) << "\n"; }

 private:
  std::ostream& out_;
};

#endif  // FWVER_APP_JSON_REPORT_H_
