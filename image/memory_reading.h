// One reading of an image's memory, in any format: the format's memory
// walk lays the memory out, and the reading finds the firmware headers in
// it, or hashes it, or both.
#ifndef FWVER_IMAGE_MEMORY_READING_H_
#define FWVER_IMAGE_MEMORY_READING_H_

#include <optional>
#include <string>
#include <vector>

#include "image/headers/header_kind.h"
#include "image/image_memory.h"
#include "image/image_read.h"
#include "platform/sha256.h"

// What a reading of the memory is for.
struct MemoryAsk {
  bool headers = false;  // every header of every kind (--scan)
  bool digest = false;   // the SHA-256 of the memory (--digest)
};

// What reading one image's memory found, when `read`'s result is
// kNoVersion (the file was read to its end); else why it could not be
// read, as a reader tells it.
struct MemoryReading {
  ImageRead read;
  std::vector<FoundHeader> headers;  // by address
  // Why the walk ended before the file's end or laid out no memory: a
  // fault of the format's own; an empty file's too.
  std::optional<FormatFault> fault;
  // The SHA-256 of the memory from its lowest address to its highest, the
  // holes between as 0xFF bytes.
  std::optional<Sha256Digest> sha256;
  // Asked for a digest and read to its end: why there is none ("line 3 is
  // no S-record line, ..."), where the memory may lack bytes that the file
  // means it to hold.
  std::string noDigest;
};

// Opens the file `name`, walks its records with `walk` into its memory, and
// reads that as `ask` says; a format without a walk holds none.
MemoryReading readMemory(const std::string& name, Disk& disk, const ReadRequest& request,
                         MemoryWalk walk, const MemoryAsk& ask);

#endif  // FWVER_IMAGE_MEMORY_READING_H_
