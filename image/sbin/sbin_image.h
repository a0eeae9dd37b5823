// Finds the version in a segmented binary image (".sbin").
#ifndef FWVER_IMAGE_SBIN_SBIN_IMAGE_H_
#define FWVER_IMAGE_SBIN_SBIN_IMAGE_H_

#include <string>

#include "image/image_read.h"

// Walks the records of the file `name` and tells the version of the first
// one that carries it, with the record's offset; explained, also the near
// misses of a file without one.
ImageRead readSbinImage(const std::string& name, Disk& disk, const ReadRequest& request);

#endif  // FWVER_IMAGE_SBIN_SBIN_IMAGE_H_
