// The memory of a segmented binary image (".sbin"), for a scan of all of it.
#ifndef FWVER_IMAGE_SBIN_SBIN_MEMORY_H_
#define FWVER_IMAGE_SBIN_SBIN_MEMORY_H_

#include "image/image_memory.h"

// A MemoryWalk: gives `memory` every record of `file` in file order, up to
// the first that runs past the file's end, as a reading by address takes
// them. Reads only the record headers.
ReadEnd sbinMemory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_SBIN_SBIN_MEMORY_H_
