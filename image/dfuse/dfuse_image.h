// Finds the version in a DfuSe image (".dfu"): STM32's USB DFU file of
// targets, each a list of elements at their addresses, with a DFU suffix.
#ifndef FWVER_IMAGE_DFUSE_DFUSE_IMAGE_H_
#define FWVER_IMAGE_DFUSE_DFUSE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image_memory.h"
#include "image/image_read.h"

// Checks the DFU suffix of the file `name`, then in one pass over the file
// walks its targets and their elements in file order and checks its CRC:
// tells the version of the first element that carries it, with the
// element's offset, when the CRC of the bytes that pass read holds. Read
// by address, the elements fill the version fields. A suffix or CRC that
// is wrong gives no version; a header that runs past the image or
// disagrees with its sizes ends the walk.
ImageRead readDfuseImage(const std::string& name, Disk& disk, const ReadRequest& request);

// Gives `memory` every element of the open file, in file order, read in
// the pass that checks its CRC: none when its suffix or CRC is wrong, those
// before a header that runs past the image or disagrees with its sizes.
ReadEnd dfuseMemory(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_DFUSE_DFUSE_IMAGE_H_
