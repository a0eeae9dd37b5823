// Block memory on POSIX systems: aligned to a huge page, and on Linux
// marked for huge pages.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "platform/block_memory.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

BlockMemory::BlockMemory(size_t size) {
  const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  data_ = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
  if (data_ == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the memory is as good, only slower to
  // touch the first time.
  madvise(data_, rounded, MADV_HUGEPAGE);
#endif
}

BlockMemory::~BlockMemory() { std::free(data_); }
