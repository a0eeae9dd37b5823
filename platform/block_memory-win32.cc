// Block memory on Windows: large pages need a privilege that a user seldom
// holds, so the blocks take the system's ordinary pages.
#include <malloc.h>

#include <new>

#include "platform/block_memory.h"

BlockMemory::BlockMemory(size_t size) {
  data_ = static_cast<char*>(_aligned_malloc(size, 64));
  if (data_ == nullptr) throw std::bad_alloc();
}

BlockMemory::~BlockMemory() { _aligned_free(data_); }
