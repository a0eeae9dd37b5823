// Finds the line of an S-record image that gives its version, in one
// reading of the file, at the speed the file can be read: a candidate scan
// picks the few lines that can start at a version location, and only those
// are decoded. Explained, the near scan picks those that can start at or
// just below one, lines are counted on the way, and the deciding line gets
// its number, or a file without a version its near misses.
#ifndef FWVER_IMAGE_SREC_SREC_VERSION_LINE_H_
#define FWVER_IMAGE_SREC_SREC_VERSION_LINE_H_

#include <cstddef>
#include <string>

#include "read/candidate_scan.h"
#include "image/image_read.h"
#include "image/srec/srec_candidates.h"
#include "read/text_reader.h"

class File;

// How S-record lines start, for the reasons that name them.
extern const TextSyntax kSRecordSyntax;

// Reads `file`, an S-record image named `name`, by the text-mode rules up
// to the first line that decodes and carries the version, found with the
// scan of `scanner`, at the locations the request names. The result is
// kVersion, kNoVersion, kUnableToRead or kShrank.
ImageRead findSrecVersionLine(File& file, const std::string& name, const ReadRequest& request,
                              const CandidateScanner& scanner = fastestCandidateScanner(),
                              size_t blockSize = TextReader::kDefaultBlockSize);

#endif  // FWVER_IMAGE_SREC_SREC_VERSION_LINE_H_
