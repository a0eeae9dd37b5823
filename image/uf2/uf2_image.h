// Finds the version in a UF2 image (".uf2"): 512-byte blocks, each one
// payload at its target address.
#ifndef FWVER_IMAGE_UF2_UF2_IMAGE_H_
#define FWVER_IMAGE_UF2_UF2_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image_read.h"

// Walks the blocks of the file `name` in file order and tells the version
// of the first payload that carries it, with its block's offset; blocks
// not for main flash are passed over, and with the request's family only
// the blocks that name it count. Read by address, the payloads fill the
// version fields. A block that is no UF2 block ends the reading.
ImageRead readUf2Image(const std::string& name, Disk& disk, const ReadRequest& request);

#endif  // FWVER_IMAGE_UF2_UF2_IMAGE_H_
