#include "read/line_blocks.h"

#include <algorithm>

#include "platform/disk.h"

LineBlocks::LineBlocks(File& file, size_t blockSize)
    : file_(file), size_(file.size()),
      // A small file needs no larger buffer than itself.
      capacity_(static_cast<size_t>(std::clamp<uint64_t>(size_, 1, blockSize))),
      buffer_(new char[capacity_]) {}

bool LineBlocks::next(std::string_view* run) {
  if (done_) return false;
  // What the last run left of its buffer, a line that it cut, comes first.
  const size_t carried = carried_;
  std::memmove(buffer_.get(), buffer_.get() + given_, carried);
  // What is carried is less than the buffer (a run without a line feed
  // takes all of it): every read before the file's end reads something.
  const size_t wanted =
      static_cast<size_t>(std::min<uint64_t>(capacity_ - carried, size_ - offset_));
  int64_t got = 0;
  if (wanted > 0) got = file_.readAt(offset_, buffer_.get() + carried, wanted);
  if (got < 0) {
    done_ = true;
    end_ = ReadEnd::kError;
    return false;
  }
  offset_ += static_cast<uint64_t>(got);
  const size_t held = carried + static_cast<size_t>(got);
  if (static_cast<size_t>(got) < wanted) end_ = ReadEnd::kShrank;
  // At the file's end, or where it was cut, all that is held is its last text.
  done_ = offset_ == size_ || end_ == ReadEnd::kShrank;
  given_ = held;
  if (!done_) {
    // Up to the last line feed; without one, the whole of a line longer
    // than the buffer goes, its rest in the runs after it.
    const char* lastLineFeed = buffer_.get() + held;
    while (lastLineFeed != buffer_.get() && lastLineFeed[-1] != '\n') --lastLineFeed;
    if (lastLineFeed != buffer_.get()) given_ = static_cast<size_t>(lastLineFeed - buffer_.get());
  }
  carried_ = held - given_;
  *run = std::string_view(buffer_.get(), given_);
  return held > 0;
}
