// The memory of a UF2 image: the payloads of its blocks that count.
#ifndef FWVER_IMAGE_UF2_UF2_MEMORY_H_
#define FWVER_IMAGE_UF2_UF2_MEMORY_H_

#include "image/image_memory.h"

// Gives `memory` each payload of a block for main flash (of the request's
// family, when it names one), in file order, up to a block that is no UF2
// block or the cut last one.
ReadEnd uf2Memory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_UF2_UF2_MEMORY_H_
