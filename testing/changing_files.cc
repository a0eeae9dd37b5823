/*
 * Serves reads from strings in memory through one clamped copy, after a counter or a one-time
 * change picks what the read sees.
 */
#include "testing/changing_files.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads as a file holding `content` does.
int64_t readOf(const std::string& content, uint64_t offset, void* buffer, size_t size) {
  // Checked first, since the subtraction below would wrap for an offset past the end.
  if (offset >= content.size()) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(size, content.size() - offset));
  std::memcpy(buffer, content.data() + offset, n);
  return static_cast<int64_t>(n);
}

}  // namespace

int64_t FlippingFile::readAt(uint64_t offset, void* buffer, size_t size) {
  return readOf(contents_[reads_++ % 2], offset, buffer, size);
}

int64_t CuttingFile::readAt(uint64_t offset, void* buffer, size_t size) {
  // Held through the copy too, so that no thread reads content_ while another resizes it.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (offset == readFrom_ && !struck_) {
    struck_ = true;
    if (cutTo_ == kFails) return -1;
    // Without the minimum, a larger cutTo_ would grow the content with zero bytes.
    content_.resize(std::min<uint64_t>(content_.size(), cutTo_));
  }
  return readOf(content_, offset, buffer, size);
}

bool CuttingFile::struck() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return struck_;
}
