// What examining one match, or searching one pattern, came to: the record
// that the readers fill and that every writer of the run reads.
#ifndef FWVER_APP_OUTCOME_H_
#define FWVER_APP_OUTCOME_H_

#include <cstdint>
#include <string>

#include "version/version_class.h"

// The kind of image a match was read as.
enum class ImageKind { kNone, kSrec, kSbin };

// How examining a match, or searching a pattern, ended.
enum class OutcomeKind {
  kVersion,       // the match gave its version
  kNoVersion,     // read to its end, or to its deciding point, without one
  kUnableToOpen,  // not a readable regular file
  kUnableToRead,  // a read failed after the open
  kUnknownType,   // neither ".srec" nor ".sbin"
  kNoMatch,       // a pattern that matched nothing
  kSearchFailed,  // a directory that could not be listed
};

// One outcome of the run, in the order of examination.
struct Outcome {
  std::string name;  // the match as the report names it, or the pattern
  ImageKind image = ImageKind::kNone;
  OutcomeKind kind = OutcomeKind::kNoVersion;
  VersionClass version;   // kVersion: valid
  uint32_t address = 0;   // kVersion: the location its record starts at
  uint64_t position = 0;  // kVersion, when explained: the deciding record's
                          // line (.srec, from 1) or byte offset (.sbin)
  std::string reason;     // otherwise, when explained: why, in a user's words
};

// How much a reader finds out beyond the version.
enum class Detail {
  kVersion,    // the version alone, as fast as the file can be read
  kExplained,  // also where the deciding record stands, or why there is none
};

#endif  // FWVER_APP_OUTCOME_H_
