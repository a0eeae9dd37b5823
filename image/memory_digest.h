// The digest of an image's memory: one for one build, whatever the file's
// format.
#ifndef FWVER_IMAGE_MEMORY_DIGEST_H_
#define FWVER_IMAGE_MEMORY_DIGEST_H_

#include <optional>

#include "image/headers/memory_view.h"
#include "platform/sha256.h"

// The SHA-256 of `view`'s bytes from its lowest address to its highest,
// each hole between them hashed as 0xFF bytes, as objcopy -O binary
// --gap-fill 0xff lays the image out; of no byte when it holds none. None
// when a read of the view fails.
std::optional<Sha256Digest> memoryDigest(const MemoryView& view);

#endif  // FWVER_IMAGE_MEMORY_DIGEST_H_
