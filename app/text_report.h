// The text report: a message at once for each file that cannot be read,
// and the aligned lines of the versions once every file has been read.
#ifndef FWVER_APP_TEXT_REPORT_H_
#define FWVER_APP_TEXT_REPORT_H_

#include <cstdint>
#include <ostream>
#include <vector>

#include "app/outcome_writer.h"
#include "version/version_class.h"

// The valid versions of the run, in the order the files were examined.
using VersionList = std::vector<VersionClass>;

// Writes nothing for an empty list; otherwise a line feed, then each
// record's report line, aligned to `maxVersionWidth`, and a line feed.
void writeReport(const VersionList& versions, int32_t maxVersionWidth, std::ostream& out);

class TextReport : public OutcomeWriter {
 public:
  explicit TextReport(std::ostream& out) : out_(out) {}
  void write(const Outcome& outcome) override;
  void finish() override { writeReport(versions_, maxVersionWidth_, out_); }

 private:
  std::ostream& out_;
  VersionList versions_;
  int32_t maxVersionWidth_ = 0;  // the widest version text of the run
};

#endif  // FWVER_APP_TEXT_REPORT_H_
