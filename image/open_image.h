// The steps that every image reader shares: opening the file, and what a
// reading's end means for the result.
#ifndef FWVER_IMAGE_OPEN_IMAGE_H_
#define FWVER_IMAGE_OPEN_IMAGE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "image/image_read.h"
#include "read/read_end.h"

class File;

// Opens `name` for reading; when it cannot be opened, marks `*read` so,
// with the system's reason, and returns null.
std::unique_ptr<File> openImage(Disk& disk, const std::string& name, ImageRead* read);

// Sets the result of `*read` by how its reading of `file` ended: kStopped
// at the version, kEnd without one, kError when a read failed, kShrank when
// the file ended at `readTo`, short of its size at the open. A read that
// failed or fell short leaves no version and no near misses behind.
void endImageRead(ReadEnd end, const File& file, uint64_t readTo, ImageRead* read);

#endif  // FWVER_IMAGE_OPEN_IMAGE_H_
