#include "image/read_window.h"

#include "platform/disk.h"

ReadWindow::ReadWindow(File& file, size_t blockSize)
    : file_(file), block_(blockSize) {}

ReadWindow::Status ReadWindow::view(uint64_t offset, size_t size,
                                    const uint8_t** span) {
  const bool inside = offset >= start_ && offset - start_ <= length_ &&
                      size <= length_ - (offset - start_);
  if (!inside) {
    const int64_t n = file_.readAt(offset, block_.data(), block_.size());
    if (n < 0) return Status::kError;
    start_ = offset;
    length_ = static_cast<size_t>(n);
    if (length_ < size) return Status::kShort;
  }
  *span = block_.data() + (offset - start_);
  return Status::kOk;
}
