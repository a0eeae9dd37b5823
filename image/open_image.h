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
// a read found the file ending at `readTo` or before it, short of its size
// at the open; the reason then gives the bytes the file holds. A reading
// that ended without a version in a file that no longer holds its last
// byte ends as kShrank too. A read that failed or fell short leaves no
// version and no near misses behind.
void endImageRead(ReadEnd end, File& file, uint64_t readTo, ImageRead* read);

// The bytes `file` holds now, where a read at `readTo` found no byte: one
// read of a byte tells whether the file ends there; else its end is found
// by halving the span below, a read of one byte each time.
uint64_t heldBytes(File& file, uint64_t readTo);

#endif  // FWVER_IMAGE_OPEN_IMAGE_H_
