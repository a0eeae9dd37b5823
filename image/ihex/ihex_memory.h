// The memory walk of an Intel HEX image: what its data records hold.
#ifndef FWVER_IMAGE_IHEX_IHEX_MEMORY_H_
#define FWVER_IMAGE_IHEX_IHEX_MEMORY_H_

#include "image/image_memory.h"

// Gives `memory` the bytes of every data record (type 00) of `file` that
// decodes, at base + offset by the latest record of type 02 or 04 before
// it, in file order up to the first record of type 01 or the text's end
// (a 0x1A ends it): the records that a reading by address takes. A
// MemoryWalk.
ReadEnd ihexMemory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_IHEX_IHEX_MEMORY_H_
