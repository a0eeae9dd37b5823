// What examining one match, or searching one pattern, came to: the record
// that the run makes of each reader's result and that every writer of the
// run reads.
#ifndef FWVER_APP_OUTCOME_H_
#define FWVER_APP_OUTCOME_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/headers/header_kind.h"
#include "image/image_read.h"
#include "image/reason_code.h"
#include "image/record_position.h"
#include "version/expected_version.h"
#include "version/version_class.h"

struct ImageFormat;

// How examining a match, or searching a pattern, ended (JSON "outcome").
enum class OutcomeResult {
  kVersion,       // the match gave its version
  kNoVersion,     // read to its end, or to its deciding point, without one
  kUnableToOpen,  // not a readable regular file
  kUnableToRead,  // a read failed after the open
  kShrank,        // the file ended short of its size at the open, before a
                  // version (JSON "unable_to_read")
  kUnknownType,   // of no format's extension
  kNoMatch,       // a pattern that matched nothing
  kSearchFailed,  // a directory that could not be listed
};

// One outcome of the run, in the order of examination.
struct Outcome {
  std::string name;  // the match as the report names it, or the pattern
  const ImageFormat* format = nullptr;  // what the match was read as; none
                                        // for a match that was not read
  OutcomeResult result = OutcomeResult::kNoVersion;
  VersionClass version;   // kVersion: valid
  uint32_t address = 0;   // kVersion: the location its record starts at
  std::optional<RecordPosition> position;  // kVersion, when explained: the
                                           // deciding record's place
  std::string section;    // kVersion, ELF: the deciding section's name
  std::string reason;     // otherwise, when explained: why, in a user's words;
                          // kVersion read by address: the fields passed over
  // Otherwise: why, as a stable code (JSON "reason_code"); kNoVersion
  // when explained.
  ReasonCode reasonCode = ReasonCode::kNoRecordAtLocation;
  // kVersion with --expect: the version or tag the match must have.
  std::optional<std::string> expected;
  // How `expected` takes a comparison for a version of text.
  TextComparison textComparison = TextComparison::kLiteral;
  // Read at named locations: what each gave, in their order, each named
  // by its location (kVersion or kNoVersion); the match's own result is
  // kVersion when every one gave a version. Empty otherwise.
  std::vector<Outcome> components;
  // A component that --scan found: its header, with the fields it adds.
  std::optional<FoundHeader> header;
  // With --digest, a match that was read: the SHA-256 of its memory, in
  // hex (JSON "sha256"); "" otherwise.
  std::string sha256;
  // With --digest, a match read whose memory has no digest that stands for
  // it: why (-v; JSON "sha256" null).
  std::string noDigest;

  // Whether the match, or a component of it, gave a version other than
  // the one expected.
  bool mismatched() const {
    for (const Outcome& component : components) {
      if (component.mismatched()) return true;
    }
    return result == OutcomeResult::kVersion && expected &&
           !versionMatches(version, *expected, textComparison);
  }
};

// The outcome of reading the match `name` as an image of `format` as
// `request` asked: what the reader found, with the reason of a file without
// a version when explained.
Outcome outcomeOfRead(const std::string& name, const ImageFormat& format, const ImageRead& read,
                      const ReadRequest& request);

// An outcome that no reader made: a pattern's or an unknown type's.
Outcome outcomeOf(const std::string& name, OutcomeResult result, std::string reason);

#endif  // FWVER_APP_OUTCOME_H_
