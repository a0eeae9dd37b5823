// Finds the version in a segmented binary image (".sbin").
#ifndef FWVER_IMAGE_SBIN_IMAGE_H_
#define FWVER_IMAGE_SBIN_IMAGE_H_

#include <string>

#include "app/outcome.h"

class Disk;

// Walks the records of the file `name` and tells the version of the first
// one that carries it; explained, also the record's offset, or why none
// did.
Outcome readSbinImage(const std::string& name, Disk& disk, Detail detail);

#endif  // FWVER_IMAGE_SBIN_IMAGE_H_
