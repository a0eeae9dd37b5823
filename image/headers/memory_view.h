// An image's memory as the header recognisers read it: the runs of bytes
// it holds, and a function that copies bytes out of them.
#ifndef FWVER_IMAGE_HEADERS_MEMORY_VIEW_H_
#define FWVER_IMAGE_HEADERS_MEMORY_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A run of addresses whose bytes the image holds; it may reach 2^64 - 1,
// never wrap past it.
struct MemorySpan {
  uint64_t address = 0;
  uint64_t size = 0;
};

// The memory: `spans` by address, neither overlapping nor touching (runs
// that touch are one), and `read`, which copies `size` bytes at `address`
// into `buffer` and answers false where the image does not hold them all.
struct MemoryView {
  std::vector<MemorySpan> spans;
  std::function<bool(uint64_t address, uint8_t* buffer, size_t size)> read;
};

// The view of `size` bytes at `bytes` whose first stands at `address`
// (clipped at 2^64 - 1). The bytes must outlive the view.
MemoryView memoryViewOf(const uint8_t* bytes, size_t size, uint64_t address);

#endif  // FWVER_IMAGE_HEADERS_MEMORY_VIEW_H_
