// An image's memory as plain bytes by address, for the tests of the memory
// walks: as a walk laid it out, and as reference records lay it out.
#ifndef FWVER_TESTING_WALKED_MEMORY_H_
#define FWVER_TESTING_WALKED_MEMORY_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "image/image_memory.h"
#include "testing/reference_readers.h"

class File;

// Each byte of an image's memory by its address.
using MemoryBytes = std::map<uint64_t, uint8_t>;

// How a walk ended, the runs of the memory (address, size), and its bytes.
struct WalkedMemory {
  ReadEnd end = ReadEnd::kEnd;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  MemoryBytes bytes;
  bool viewRead = true;  // every span read through the view
};

// What `walk` lays out of `file`, read back through ImageMemory::view().
WalkedMemory walkMemory(MemoryWalk walk, File& file, const ReadRequest& request);
WalkedMemory walkMemory(MemoryWalk walk, File& file);
// The same of a file that holds `content`.
WalkedMemory walkMemory(MemoryWalk walk, const std::string& content,
                        const ReadRequest& request);
WalkedMemory walkMemory(MemoryWalk walk, const std::string& content);

// What `records` lay out, in order: each byte held by the first record
// that holds it, none at or past 2^32; ended at kEnd.
WalkedMemory referenceMemory(const std::vector<ReferenceBytes>& records);

// The memory of runs of bytes, each at its address (a later run's bytes
// over an earlier one's).
MemoryBytes runsOf(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& runs);

// How `walked` differs from `expected`, "" when it does not: the ends, the
// first span or byte that differs, a view that failed a read.
std::string memoryDifference(const WalkedMemory& walked, const WalkedMemory& expected);

#endif  // FWVER_TESTING_WALKED_MEMORY_H_
