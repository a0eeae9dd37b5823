// The contract of the image readers: a reader takes the disk, a file's
// name and the detail it must find out, and returns what it found. It
// writes nothing; the run turns what it found into the report.
#ifndef FWVER_IMAGE_IMAGE_READ_H_
#define FWVER_IMAGE_IMAGE_READ_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/missed_version.h"
#include "image/record_position.h"
#include "image/run_plans.h"
#include "read/block_read_ahead.h"
#include "version/version_class.h"
#include "version/version_locations.h"

class Disk;
class WorkPool;

// How much a reader finds out beyond the version.
enum class Detail {
  kVersion,    // the version alone, as fast as the file can be read
  kExplained,  // also where the deciding record stands, or why there is none
};

// What a reader is asked for: how much to find out, and at which locations.
// A detail alone asks at the built-in locations. Copies share the run's
// plans.
struct ReadRequest {
  ReadRequest(Detail detail = Detail::kVersion,  // NOLINT: a detail is a request
              const LocationSet& locations = builtInLocations(), WorkPool* pool = nullptr,
              uint64_t readAheadFrom = kReadAheadFromBytes)
      : detail(detail), plans(std::make_shared<const RunPlans>(locations)), pool(pool),
        readAheadFrom(readAheadFrom) {}

  const LocationSet& locations() const { return plans->locations(); }

  Detail detail;
  std::shared_ptr<const RunPlans> plans;  // the run's locations, and its scan plans
  // The run's threads, which may read a large image ahead of its reading;
  // none: the reading is done on the caller's thread alone.
  WorkPool* pool;
  uint64_t readAheadFrom;  // the smallest file that the pool reads ahead
  // Read by address: a location gives a version when the image holds every
  // byte of its version field, whatever records hold them (AddressFields).
  bool byAddress = false;
  uint64_t base = 0;  // where a raw image's first byte stands
  // The only family of blocks read, in formats whose blocks name one; none: all.
  std::optional<uint32_t> family;
};

// How reading one image ended.
enum class ReadResult {
  kVersion,       // a record gave the version
  kNoVersion,     // read to its end (or its text's end) without one
  kUnableToOpen,  // not a readable regular file
  kUnableToRead,  // a read failed after the open
  kShrank,        // the file ended before the size it had when it was opened
};

// What reading one image found.
struct ImageRead {
  ReadResult result = ReadResult::kNoVersion;
  VersionClass version;  // kVersion: valid, named as the reader was given the file
  uint32_t address = 0;  // kVersion: the location its record starts at
  // kVersion: where the deciding record stands; always there when
  // explained, and for binary images also when not.
  std::optional<RecordPosition> position;
  std::string section;   // kVersion, ELF: the name of the deciding section
  MissedVersion missed;  // kNoVersion, when explained: the near misses;
                         // kVersion read by address: the fields passed over
  std::string error;     // kUnableToOpen and kUnableToRead: why, in the
                         // system's words ("" where it cannot tell);
                         // kShrank: how far the reading got
};

// A reader of one format of image.
using ImageReader = ImageRead (*)(const std::string& name, Disk& disk,
                                  const ReadRequest& request);

#endif  // FWVER_IMAGE_IMAGE_READ_H_
