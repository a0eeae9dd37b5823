#include "image/read_window.h"

#include <algorithm>

#include "platform/disk.h"

namespace {

// The first read after a jump: enough for many record headers, little
// enough that a walk that jumps over large records reads few bytes.
constexpr size_t kFirstRead = 4096;

}  // namespace

ReadWindow::ReadWindow(File& file, size_t blockSize)
    : file_(file), block_(blockSize), readSize_(std::min(kFirstRead, blockSize)) {}

ReadWindow::Status ReadWindow::view(uint64_t offset, size_t size,
                                    const uint8_t** span) {
  const bool inside = offset >= start_ && offset - start_ <= length_ &&
                      size <= length_ - (offset - start_);
  if (!inside) {
    // Reads grow while the walk goes on where the last one ended (the next
    // view starts within one read of the window's end, as the header after
    // a small record does), and start small again after a jump.
    const bool onward = offset >= start_ && offset - start_ <= length_ + readSize_;
    readSize_ = onward ? std::min(2 * readSize_, block_.size())
                       : std::min(kFirstRead, block_.size());
    readSize_ = std::max(readSize_, size);
    const int64_t n = file_.readAt(offset, block_.data(), readSize_);
    if (n < 0) return Status::kError;
    start_ = offset;
    length_ = static_cast<size_t>(n);
    if (length_ < size) return Status::kShort;
  }
  *span = block_.data() + (offset - start_);
  return Status::kOk;
}
