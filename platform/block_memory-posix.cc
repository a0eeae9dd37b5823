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
  // Less than a few huge pages would take more to clear than it saves.
  const bool huge = size >= 2 * kHugePage;
  const size_t alignment = huge ? kHugePage : 64;
  const size_t rounded = (size + alignment - 1) / alignment * alignment;
  data_ = static_cast<char*>(std::aligned_alloc(alignment, rounded));
  if (data_ == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the memory is as good, only slower to
  // touch the first time.
  if (huge) madvise(data_, rounded, MADV_HUGEPAGE);
#endif
}

BlockMemory::~BlockMemory() { std::free(data_); }
