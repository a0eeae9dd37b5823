// A search of one image for the firmware headers in its memory, in any
// format: the format's memory walk lays the memory out, and the header
// scan reads it.
#ifndef FWVER_IMAGE_HEADER_SEARCH_H_
#define FWVER_IMAGE_HEADER_SEARCH_H_

#include <optional>
#include <string>
#include <vector>

#include "image/headers/header_kind.h"
#include "image/image_memory.h"
#include "image/image_read.h"

// What searching one image found: the headers by address, when `read`'s
// result is kNoVersion (the file was read to its end); else why it could
// not be read, as a reader tells it.
struct HeaderSearch {
  ImageRead read;
  std::vector<FoundHeader> headers;
  // Why the walk ended before the file's end or laid out no memory: a
  // fault of the format's own; an empty file's too.
  std::optional<FormatFault> fault;
};

// Opens the file `name`, walks its records with `walk` into its memory, and
// scans that for every header of every kind; a format without a walk
// holds none.
HeaderSearch searchHeaders(const std::string& name, Disk& disk, const ReadRequest& request,
                           MemoryWalk walk);

#endif  // FWVER_IMAGE_HEADER_SEARCH_H_
