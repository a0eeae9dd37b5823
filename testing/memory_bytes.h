// An image's memory byte by byte, for tests that hold a memory walk
// against the records of a reference reading.
#ifndef FWVER_TESTING_MEMORY_BYTES_H_
#define FWVER_TESTING_MEMORY_BYTES_H_

#include <cstdint>
#include <map>
#include <vector>

#include "image/headers/memory_view.h"
#include "testing/reference_readers.h"

// Each byte of an image's memory by its address.
using MemoryBytes = std::map<uint64_t, uint8_t>;

// The bytes that `view` holds, read span by span; a span that cannot be
// read adds none of its bytes and fails the test.
MemoryBytes bytesOfView(const MemoryView& view);

// The memory that `records` give: each byte held by the first record in
// order that holds it, none at or past 2^32.
MemoryBytes bytesOfRecords(const std::vector<ReferenceBytes>& records);

#endif  // FWVER_TESTING_MEMORY_BYTES_H_
