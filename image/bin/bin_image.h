// Finds the version in a raw binary image (".bin"): the file's bytes, the
// first at the request's base address, read by address.
#ifndef FWVER_IMAGE_BIN_BIN_IMAGE_H_
#define FWVER_IMAGE_BIN_BIN_IMAGE_H_

#include <string>

#include "image/image_read.h"

// Reads each location's version field of the file `name` with one
// positioned read, whatever the file's size; the file is one record at
// offset 0.
ImageRead readBinImage(const std::string& name, Disk& disk, const ReadRequest& request);

#endif  // FWVER_IMAGE_BIN_BIN_IMAGE_H_
