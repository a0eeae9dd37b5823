// Finds the version in a Motorola S-record image (".srec").
#ifndef FWVER_IMAGE_SREC_SREC_IMAGE_H_
#define FWVER_IMAGE_SREC_SREC_IMAGE_H_

#include <string>

#include "image/image_read.h"

// Reads the file `name` once, as text, and tells the version of the first
// line that carries it; explained, also that line's number, or the near
// misses of a file without one.
ImageRead readSrecImage(const std::string& name, Disk& disk, const ReadRequest& request);

#endif  // FWVER_IMAGE_SREC_SREC_IMAGE_H_
