// Finds the version in a Motorola S-record image (".srec").
#ifndef FWVER_IMAGE_SREC_IMAGE_H_
#define FWVER_IMAGE_SREC_IMAGE_H_

#include <ostream>
#include <string>

#include "version/version_class.h"

class Disk;

// Reads the file `name` as text and returns the version of the first line
// that carries it, or an invalid record. Complains on `out` when the file
// cannot be opened or read.
VersionClass readSrecImage(const std::string& name, Disk& disk,
                           std::ostream& out);

#endif  // FWVER_IMAGE_SREC_IMAGE_H_
