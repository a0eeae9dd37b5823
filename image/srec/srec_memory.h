// The memory walk of an S-record image: what its data lines hold.
#ifndef FWVER_IMAGE_SREC_SREC_MEMORY_H_
#define FWVER_IMAGE_SREC_SREC_MEMORY_H_

#include "image/image_memory.h"

// Gives `memory` the bytes of every S1, S2 and S3 line of `file` that
// decodes, at its address, in file order up to the text's end (a 0x1A
// ends it): the lines that a reading by address takes. A MemoryWalk.
ReadEnd srecMemory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_SREC_SREC_MEMORY_H_
