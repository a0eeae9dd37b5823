// Finds the version in an Intel HEX image (".hex", ".ihex", ".ihx").
#ifndef FWVER_IMAGE_IHEX_IHEX_IMAGE_H_
#define FWVER_IMAGE_IHEX_IHEX_IMAGE_H_

#include <cstddef>
#include <string>

#include "image/ihex/ihex_candidates.h"
#include "image/image_read.h"
#include "read/text_reader.h"

class File;

// Reads the file `name` once, as text, and tells the version of the first
// data record that carries it, at base + offset by the latest record of
// type 02 or 04 before it; a record of type 01 ends the reading.
// Explained, also that record's line number, or the near misses of a file
// without one.
ImageRead readIhexImage(const std::string& name, Disk& disk, const ReadRequest& request);

// How Intel HEX lines start, for the reasons that name them.
extern const TextSyntax kIhexSyntax;

// The same on the open `file`, with the scan of `scanner` and blocks of
// `blockSize`. The result is kVersion, kNoVersion, kUnableToRead or kShrank.
ImageRead findIhexVersionRecord(File& file, const std::string& name, const ReadRequest& request,
                                const IhexScanner& scanner = fastestIhexScanner(),
                                size_t blockSize = TextReader::kDefaultBlockSize);

#endif  // FWVER_IMAGE_IHEX_IHEX_IMAGE_H_
