// Memory for the blocks that large files are read into, several MiB at a
// time. Fresh memory costs a page fault at the first touch of each page;
// where the system has huge pages, it is asked for them, so that one fault
// takes the place of 512.
#ifndef FWVER_PLATFORM_BLOCK_MEMORY_H_
#define FWVER_PLATFORM_BLOCK_MEMORY_H_

#include <cstddef>

class BlockMemory {
 public:
  // `size` bytes, not cleared, starting on a cache line (and, when they
  // are several MiB, on a huge page where there are huge pages). Throws
  // std::bad_alloc when there is no memory for them.
  explicit BlockMemory(size_t size);
  ~BlockMemory();
  BlockMemory(const BlockMemory&) = delete;
  BlockMemory& operator=(const BlockMemory&) = delete;

  char* data() { return data_; }

 private:
  char* data_;
};

#endif  // FWVER_PLATFORM_BLOCK_MEMORY_H_
