// A forward-moving window over a file: reads large blocks and hands out
// small spans of them, so that walking many small records costs few reads.
// A walk that reads on and on through a large file can have threads read
// its blocks ahead (block_read_ahead.h), several at once: never further
// ahead than the walk has come on since it last jumped, so that a walk that
// jumps over large records reads little more than it would alone.
#ifndef FWVER_READ_READ_WINDOW_H_
#define FWVER_READ_READ_WINDOW_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "read/aligned_buffer.h"
#include "read/block_read_ahead.h"

class File;
class WorkPool;

class ReadWindow {
 public:
  enum class Status { kOk, kShort, kError };

  // The largest view that blocks read ahead serve; larger ones are read.
  static constexpr size_t kMostAheadView = 512;

  // With `helpers` (readAheadHelpers), that many tasks on `pool` read
  // ahead once the walk has read on for a while.
  explicit ReadWindow(File& file, size_t blockSize = 64 * 1024, WorkPool* pool = nullptr,
                      unsigned helpers = 0);

  // Points `*span` at the `size` bytes at `offset` (size <= the block
  // size). kShort when the file holds fewer, kError when a read fails.
  // Offsets only move forward.
  Status view(uint64_t offset, size_t size, const uint8_t** span) {
    // Most views of a walk lie in the window: no call for them.
    if (offset >= start_ && offset - start_ <= length_ && size <= length_ - (offset - start_)) {
      *span = data_ + (offset - start_);
      if (ahead_) fetchAhead(*span);
      return Status::kOk;
    }
    return viewAfterRead(offset, size, span);
  }

  // The file offset just past the bytes the last read gave.
  uint64_t readTo() const { return start_ + length_; }

 private:
  uint8_t* block() { return reinterpret_cast<uint8_t*>(block_.data()); }
  // view for a span outside the window: reads the window anew from it.
  Status viewAfterRead(uint64_t offset, size_t size, const uint8_t** span);
  // Asks the processor for the bytes a little past `at`, up to the held
  // block's end: a block read ahead was copied on another core, and a walk
  // from record to record waits for each header that is not yet near.
  void fetchAhead(const uint8_t* at) {
    const uint8_t* const to = std::min(at + kFetchDistance, data_ + length_);
    for (; fetchedTo_ < to; fetchedTo_ += 64) __builtin_prefetch(fetchedTo_);
  }
  static constexpr size_t kFetchDistance = 1024;
  // view from the blocks read ahead; none when the walk jumped past them,
  // or they ended.
  std::optional<Status> viewAhead(uint64_t offset, size_t size, const uint8_t** span);
  // Ends reading ahead: the window is empty.
  void stopReadingAhead();

  // Starts reading ahead from `offset`, where the walk has read on far
  // enough to gain from it.
  void startReadingAhead(uint64_t offset);

  File& file_;
  WorkPool* pool_;
  unsigned readThreads_;  // helpers; none once the blocks ahead find no memory
  // No larger than the file needs, and not cleared: a window over a small
  // file costs little to make.
  const size_t capacity_;
  // On a cache line: a copy from the file into a block of the allocator's
  // own placement (16 bytes into a page) ran at a fifth of the speed.
  AlignedBuffer block_;
  const uint8_t* data_;  // the window's bytes: block_, or a block read ahead
  uint64_t start_ = 0;   // file offset of data_[0]
  size_t length_ = 0;    // valid bytes at data_
  size_t readSize_;      // bytes the next read asks for
  // Reading ahead: the blocks from aheadBase_ on, and the next to take.
  std::unique_ptr<BlockReadAhead> ahead_;
  uint64_t onwardFrom_ = 0;  // where the walk last landed after a jump
  uint64_t aheadBase_ = 0;
  uint64_t nextBlock_ = 0;
  const uint8_t* fetchedTo_ = nullptr;  // in the held block
};

#endif  // FWVER_READ_READ_WINDOW_H_
