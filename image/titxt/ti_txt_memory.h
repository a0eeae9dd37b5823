// The memory walk of a TI-TXT image: what its sections hold.
#ifndef FWVER_IMAGE_TITXT_TI_TXT_MEMORY_H_
#define FWVER_IMAGE_TITXT_TI_TXT_MEMORY_H_

#include "image/image_memory.h"

// Gives `memory` the bytes of every section of `file`, each from its "@"
// line's address on, as the parser reads them: up to the "q" line, the
// file's end, or a line that is no TI-TXT line (the whole bytes before
// its fault the last). A MemoryWalk.
ReadEnd tiTxtMemory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_TITXT_TI_TXT_MEMORY_H_
