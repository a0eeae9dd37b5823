// The memory of a raw binary image: the file's bytes from the request's
// base address on.
#ifndef FWVER_IMAGE_BIN_BIN_MEMORY_H_
#define FWVER_IMAGE_BIN_BIN_MEMORY_H_

#include "image/image_memory.h"

// Gives the whole file to `memory` as one record at the base address.
ReadEnd binMemory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_BIN_BIN_MEMORY_H_
