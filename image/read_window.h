// A forward-moving window over a file: reads large blocks and hands out
// small spans of them, so that walking many small records costs few reads.
#ifndef FWVER_IMAGE_READ_WINDOW_H_
#define FWVER_IMAGE_READ_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <vector>

class File;

class ReadWindow {
 public:
  enum class Status { kOk, kShort, kError };

  explicit ReadWindow(File& file, size_t blockSize = 64 * 1024);

  // Points `*span` at the `size` bytes at `offset` (size <= the block
  // size). kShort when the file holds fewer, kError when a read fails.
  // Offsets only move forward.
  Status view(uint64_t offset, size_t size, const uint8_t** span);

  // The file offset just past the bytes the last read gave.
  uint64_t readTo() const { return start_ + length_; }

 private:
  File& file_;
  std::vector<uint8_t> block_;
  uint64_t start_ = 0;  // file offset of block_[0]
  size_t length_ = 0;   // valid bytes in block_
  size_t readSize_;     // bytes the next read asks for
};

#endif  // FWVER_IMAGE_READ_WINDOW_H_
