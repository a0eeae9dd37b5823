// The text report: a message at once for each file that cannot be read,
// and the aligned lines of the versions once every file has been read.
#ifndef FWVER_APP_TEXT_REPORT_H_
#define FWVER_APP_TEXT_REPORT_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/outcome_writer.h"
#include "version/version_class.h"

class TextReport : public OutcomeWriter {
 public:
  explicit TextReport(std::ostream& out) : out_(out) {}
  void write(const Outcome& outcome) override;
  // Writes nothing when no file gave a version or a digest; otherwise a
  // line feed, then each version's report line, aligned to the widest
  // version, each file's digest line after its versions, and a line feed.
  void finish() override;

 private:
  // Keeps the line of `version` in the file `name` for the end of the run.
  void keep(const VersionClass& version, const std::string& name);
  // Keeps the line of the digest `sha256` (hex) of the file `name`.
  void keepDigest(const std::string& sha256, const std::string& name);

  // A version line to come: its version text, then its file name, at `at`
  // in texts_. Kept as text, not as the version, so that a report of
  // thousands of files holds a few bytes for each until the end. A digest
  // line keeps its digest in place of a version.
  struct PendingLine {
    size_t at;
    uint32_t versionSize;
    uint32_t nameSize;
    bool digest = false;
  };

  std::ostream& out_;
  std::string texts_;
  std::vector<PendingLine> lines_;
  int32_t maxVersionWidth_ = 0;  // the widest version text of the run
};

#endif  // FWVER_APP_TEXT_REPORT_H_
