// The memory of an ELF image, for a scan of all of it.
#ifndef FWVER_IMAGE_ELF_ELF_MEMORY_H_
#define FWVER_IMAGE_ELF_ELF_MEMORY_H_

#include "image/image_memory.h"

// A MemoryWalk: gives `memory` the records of `file` (elf_records.h) in
// load-address order, ties in table order, as a reading by address takes
// them; none when a table is damaged. Reads only the tables.
ReadEnd elfMemory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_ELF_ELF_MEMORY_H_
