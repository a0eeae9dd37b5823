/*
 * Reads no bytes itself: it passes on the base address and size.
 */
#include "image/bin/bin_memory.h"

#include "image/image_read.h"
#include "platform/disk.h"

ReadEnd binMemory(File& file, const ReadRequest& request, ImageMemory* memory) {
  memory->addFileBytes(request.base, 0, file.size());
  return ReadEnd::kEnd;
}
