// The tables of cases that the memory walks' tests share: images whose
// memory a walk must lay out as the reference records do, and files cut or
// failing on a read, whose walk must end as the readers' readings end.
#ifndef FWVER_TESTING_WALK_CASES_H_
#define FWVER_TESTING_WALK_CASES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/walked_memory.h"

// The memory that the reference records of `content` lay out.
using ReferenceOf = WalkedMemory (*)(const std::string& content);

// One image, and how many bytes of memory it holds (so that a case cannot
// pass empty).
struct WalkCase {
  const char* what;
  std::string content;
  size_t held;
};

// Each case's walk lays out the memory that `reference` gives of it.
void expectWalkCases(MemoryWalk walk, ReferenceOf reference, const std::vector<WalkCase>& cases);

// One image and the memory it holds, byte by byte.
struct MemoryCase {
  const char* what;
  std::string content;
  MemoryBytes bytes;
};

// Each case's walk ends at the file's end with the case's memory, which
// `reference` lays out too, and its view reads every span it gives.
void expectMemoryCases(MemoryWalk walk, ReferenceOf reference,
                       const std::vector<MemoryCase>& cases);

// A file cut to `cutTo` bytes (CuttingFile::kFails: failing) at its read
// from `readFrom` on; its walk ends as `end`, with the memory of the first
// `read` bytes of the image.
struct CutCase {
  uint64_t cutTo;
  ReadEnd end;
  uint64_t read;
};

// Each case's walk of `image` ends as the case says, and the cut struck.
void expectCutCases(MemoryWalk walk, ReferenceOf reference, const std::string& image,
                    uint64_t readFrom, const std::vector<CutCase>& cases);

#endif  // FWVER_TESTING_WALK_CASES_H_
