// Finds the version in a segmented binary image (".sbin").
#ifndef FWVER_IMAGE_SBIN_IMAGE_H_
#define FWVER_IMAGE_SBIN_IMAGE_H_

#include <ostream>
#include <string>

#include "version/version_class.h"

class Disk;

// Walks the records of the file `name` and returns the version of the first
// one that carries it, or an invalid record. Complains on `out` when the
// file cannot be opened or read.
VersionClass readSbinImage(const std::string& name, Disk& disk,
                           std::ostream& out);

#endif  // FWVER_IMAGE_SBIN_IMAGE_H_
