#include "image/kept_bytes.h"

#include <algorithm>
#include <cstring>

#include "platform/disk.h"

namespace {

// The scratch file is written in pieces this large: few calls, little held.
constexpr size_t kScratchWrite = size_t{1} << 20;

}  // namespace

KeptBytes::KeptBytes(Disk* disk, size_t inMemory) : disk_(disk), inMemory_(inMemory) {}

KeptBytes::~KeptBytes() = default;

bool KeptBytes::append(const uint8_t* data, size_t size) {
  if (failed_) return false;
  // Up to the bound, and all of it where there is no scratch file.
  if (scratch_ == nullptr && !unmade_ && memory_.size() + size > inMemory_ && disk_ != nullptr) {
    scratch_ = disk_->makeScratchFile();
    unmade_ = scratch_ == nullptr;  // asked once: the rest stays in memory
  }
  if (scratch_ == nullptr) {
    memory_.insert(memory_.end(), data, data + size);
    size_ += size;
    return true;
  }
  pending_.insert(pending_.end(), data, data + size);
  size_ += size;
  if (pending_.size() >= kScratchWrite && !flush()) return false;
  return true;
}

bool KeptBytes::flush() {
  if (pending_.empty()) return true;
  if (!scratch_->append(pending_.data(), pending_.size())) {
    failed_ = true;
    return false;
  }
  written_ += pending_.size();
  pending_.clear();
  return true;
}

bool KeptBytes::readAt(uint64_t offset, uint8_t* buffer, size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  if (offset < memory_.size()) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(size, memory_.size() - offset));
    std::memcpy(buffer, memory_.data() + offset, count);
    buffer += count;
    size -= count;
    offset += count;
  }
  if (size == 0) return true;
  // The bytes in the scratch file, then those that wait to be written,
  // read where they wait: a read never writes, so that reads from several
  // threads at once stay reads.
  uint64_t scratchOffset = offset - memory_.size();
  if (scratchOffset < written_) {
    const size_t inFile = static_cast<size_t>(std::min<uint64_t>(size, written_ - scratchOffset));
    if (!scratch_->readAt(scratchOffset, buffer, inFile)) return false;
    buffer += inFile;
    size -= inFile;
    scratchOffset += inFile;
  }
  if (size > 0) std::memcpy(buffer, pending_.data() + (scratchOffset - written_), size);
  return true;
}

void KeptBytes::clear() {
  memory_.clear();
  memory_.shrink_to_fit();
  scratch_.reset();
  pending_.clear();
  written_ = 0;
  size_ = 0;
  failed_ = false;
  unmade_ = false;
}
