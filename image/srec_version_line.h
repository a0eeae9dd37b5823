// Finds the line of an S-record image that gives its version, at the speed
// the file can be read: a candidate scan picks the few lines that can start
// at a version location, and only those are decoded.
#ifndef FWVER_IMAGE_SREC_VERSION_LINE_H_
#define FWVER_IMAGE_SREC_VERSION_LINE_H_

#include <cstddef>

#include "app/outcome.h"
#include "image/candidate_line_reader.h"
#include "image/candidate_scan.h"

class File;

// The first line of `file`, by the text-mode rules, that decodes and
// carries the version, found with `scan`. When found (kStopped), sets the
// outcome's version, address and position: the file offset of the line's
// first character. kEnd without one, kError when a read failed.
CandidateLineReader::Status findSrecVersionLine(
    File& file, CandidateScan scan, Outcome* outcome,
    size_t blockSize = CandidateLineReader::kDefaultBlockSize);

#endif  // FWVER_IMAGE_SREC_VERSION_LINE_H_
