#include "read/read_window.h"

#include <algorithm>

#include "platform/disk.h"

namespace {

// The first read after a jump: enough for many record headers, little
// enough that a walk that jumps over large records reads few bytes.
constexpr size_t kFirstRead = 4096;

// Blocks read ahead; how far onward a walk must have read before they are;
// and how far past the held block a view may start before the walk counts
// as a jump, which ends reading ahead.
constexpr size_t kAheadBlock = 1024 * 1024;
constexpr uint64_t kAheadAfter = 2 * kAheadBlock;
constexpr uint64_t kMostSkipped = 4096;

}  // namespace

ReadWindow::ReadWindow(File& file, size_t blockSize, WorkPool* pool, unsigned helpers)
    : file_(file), pool_(pool), readThreads_(pool != nullptr ? helpers : 0),
      capacity_(static_cast<size_t>(std::min<uint64_t>(blockSize, std::max<uint64_t>(file.size(), kFirstRead)))),
      block_(capacity_, false), data_(block()),
      readSize_(std::min(kFirstRead, capacity_)) {}

ReadWindow::Status ReadWindow::viewAfterRead(uint64_t offset, size_t size, const uint8_t** span) {
  if (ahead_) {
    if (const auto status = viewAhead(offset, size, span)) return *status;
    stopReadingAhead();
  }
  // A view larger than the window is larger than the file.
  if (size > capacity_) return Status::kShort;
  // Reads grow while the walk goes on where the last one ended (the next
  // view starts within one read of the window's end, as the header after
  // a small record does), and start small again after a jump.
  const bool onward = offset >= start_ && offset - start_ <= length_ + readSize_;
  if (!onward) onwardFrom_ = offset;
  // A walk that read on at the largest size for a while has the threads
  // read on.
  if (onward && readSize_ == capacity_ && readThreads_ > 0 && size <= kMostAheadView &&
      offset - onwardFrom_ >= kAheadAfter) {
    startReadingAhead(offset);
    if (ahead_) {
      if (const auto status = viewAhead(offset, size, span)) return *status;
      stopReadingAhead();
    }
  }
  readSize_ = onward ? std::min(2 * readSize_, capacity_) : std::min(kFirstRead, capacity_);
  readSize_ = std::max(readSize_, size);
  const int64_t n = file_.readAt(offset, block(), readSize_);
  if (n < 0) return Status::kError;
  start_ = offset;
  length_ = static_cast<size_t>(n);
  if (length_ < size) return Status::kShort;
  *span = block();
  return Status::kOk;
}

void ReadWindow::startReadingAhead(uint64_t offset) {
  BlockLayout layout;
  layout.blockSize = kAheadBlock;
  layout.after = kMostAheadView;
  layout.base = offset;
  layout.reach = 1;
  // Without memory for the blocks ahead, the walk reads on as it did.
  try {
    ahead_ = std::make_unique<BlockReadAhead>(file_, layout, BlockScan(), *pool_, readThreads_);
  } catch (const std::bad_alloc&) {
    readThreads_ = 0;
  }
  aheadBase_ = offset;
  nextBlock_ = 0;
}

void ReadWindow::stopReadingAhead() {
  ahead_.reset();
  data_ = block();
  start_ = 0;
  length_ = 0;
}

std::optional<ReadWindow::Status> ReadWindow::viewAhead(uint64_t offset, size_t size,
                                                        const uint8_t** span) {
  if (size > kMostAheadView) return std::nullopt;
  // A view well past the held block is a jump: the blocks between are not
  // the walk's.
  if (nextBlock_ > 0 && offset - start_ > length_ + kMostSkipped) return std::nullopt;
  const uint64_t index = (offset - aheadBase_) / kAheadBlock;
  if (index > nextBlock_) return std::nullopt;
  // The blocks up to the one the view starts in; a view that runs past it
  // finds the next block's first bytes after it. A block that came back
  // short or failed ends the reading ahead: the view is read as it would
  // be without it, so that the walk meets what it would meet.
  while (nextBlock_ <= index) {
    const ScannedBlock& block = ahead_->take(nextBlock_);
    if (nextBlock_ > 0) ahead_->giveBack(nextBlock_ - 1);
    ++nextBlock_;
    // Read ahead no further than the walk has come on.
    ahead_->setReach(nextBlock_ + 1 + std::min<uint64_t>(nextBlock_, 2 * readThreads_));
    if (block.failed || block.last) return std::nullopt;
    data_ = reinterpret_cast<const uint8_t*>(block.text);
    start_ = block.origin;
    length_ = block.held;
    fetchedTo_ = data_;
  }
  if (offset >= start_ && offset - start_ <= length_ && size <= length_ - (offset - start_)) {
    *span = data_ + (offset - start_);
    return Status::kOk;
  }
  return std::nullopt;
}
