#include "image/block_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <exception>

#include "platform/disk.h"

namespace {

// A scan writes its marks a batch of characters at a time, as the reader
// that scans for itself does.
constexpr size_t kMarkBatch = 4096;

// The bytes of one buffer, rounded to cache lines so that every buffer
// starts on one.
size_t bufferSize(size_t before, size_t blockSize, size_t after, size_t overread) {
  return (before + blockSize + after + overread + 63) / 64 * 64;
}

}  // namespace

BlockReadAhead::BlockReadAhead(File& file, size_t blockSize, size_t before, size_t after,
                               size_t overread, BlockScan scan, unsigned threads,
                               uint64_t base)
    : file_(file), base_(base), blockSize_(blockSize), before_(before), after_(after),
      overread_(overread), scan_(std::move(scan)),
      memory_((2 * threads + 1) * bufferSize(before, blockSize, after, overread)) {
  // Two buffers for each thread, one to read into while the reader holds
  // the other, and one for the reader, which reads a block itself rather
  // than wait for one that no thread has started on, as the first.
  const size_t size = bufferSize(before, blockSize, after, overread);
  for (unsigned owner = 0; owner < threads; ++owner) {
    for (int i = 0; i < 2; ++i) {
      slots_.push_back(std::make_unique<Slot>(memory_.data() + slots_.size() * size, owner));
    }
    roomMade_.push_back(std::make_unique<std::condition_variable>());
  }
  slots_.push_back(std::make_unique<Slot>(memory_.data() + slots_.size() * size, kReader));
  // A thread that cannot be started, for want of memory among others,
  // leaves its buffers to the reader.
  unsigned started = 0;
  try {
    threads_.reserve(threads);
    for (; started < threads; ++started) threads_.emplace_back([this, started] { work(started); });
  } catch (const std::exception&) {
  }
  // The threads that started look at the owners already.
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& slot : slots_) {
    if (slot->owner != kReader && slot->owner >= started) slot->owner = kReader;
  }
}

BlockReadAhead::~BlockReadAhead() { stop(); }

void BlockReadAhead::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  for (auto& roomMade : roomMade_) roomMade->notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

BlockReadAhead::Slot* BlockReadAhead::roomFor(unsigned owner) {
  if (ended_) return nullptr;
  for (auto& slot : slots_) {
    if (slot->owner == owner && slot->state == Slot::State::kFree) return slot.get();
  }
  return nullptr;
}

void BlockReadAhead::work(unsigned owner) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Slot* slot = nullptr;
    roomMade_[owner]->wait(lock, [&] { return stopped_ || (slot = roomFor(owner)) != nullptr; });
    if (stopped_) return;
    readNext(*slot, lock);
  }
}

void BlockReadAhead::readNext(Slot& slot, std::unique_lock<std::mutex>& lock) {
  const uint64_t index = next_++;
  slot.state = Slot::State::kReading;
  lock.unlock();
  slot.block.text = slot.text;
  readBlock(index, slot.block);
  lock.lock();
  slot.index = index;
  slot.state = Slot::State::kRead;
  if (slot.block.last || slot.block.failed) ended_ = true;
  arrived_.notify_one();
}

void BlockReadAhead::readBlock(uint64_t index, ScannedBlock& block) {
  char* text = block.text;
  const uint64_t start = base_ + index * blockSize_;
  // Before the file's start stands a line feed, as if a line ended there,
  // and zeros before it.
  const size_t skipped = before_ - static_cast<size_t>(std::min<uint64_t>(before_, start));
  if (skipped > 0) {
    std::memset(text, 0, skipped);
    text[skipped - 1] = '\n';
  }
  block.origin = start - before_;
  const int64_t n = file_.readAt(start - (before_ - skipped), text + skipped,
                                 before_ - skipped + blockSize_ + after_);
  block.failed = n < 0;
  block.marks.clear();
  block.textEnds = false;
  block.tally = LineTally();
  block.outOfMemory = false;
  if (block.failed) return;
  block.held = skipped + static_cast<size_t>(n);
  // A file that ends in the margin before the block (one that shrank) leaves
  // the block empty.
  block.from = std::min(block.held, before_);
  block.to = std::min(block.held, before_ + blockSize_);
  block.last = block.held <= before_ + blockSize_;
  // What a scan reads past the file's end is then the same for every scan.
  if (block.held < before_ + blockSize_ + after_) std::memset(text + block.held, 0, overread_);
  if (!scan_) return;
  uint32_t marks[kMarkBatch + kMarkSlack];
  try {
    for (size_t at = block.from; at < block.to && !block.textEnds; at += kMarkBatch) {
      const size_t count = scan_(text, at, std::min(block.to, at + kMarkBatch), marks, &block.tally);
      block.marks.insert(block.marks.end(), marks, marks + count);
      block.textEnds = count > 0 && text[marks[count - 1]] == kTextEnd;
    }
  } catch (const std::bad_alloc&) {
    block.outOfMemory = true;
  }
}

const ScannedBlock& BlockReadAhead::take(uint64_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The block before is done with: its buffer can take another.
  for (auto& slot : slots_) {
    if (slot->state != Slot::State::kHeld) continue;
    slot->state = Slot::State::kFree;
    if (slot->owner != kReader) roomMade_[slot->owner]->notify_one();
  }
  for (;;) {
    for (auto& slot : slots_) {
      if (slot->state == Slot::State::kRead && slot->index == index) {
        slot->state = Slot::State::kHeld;
        return slot->block;
      }
    }
    // Rather than wait, the reader reads the next block that no thread has
    // started on, this one or one after it, into its own buffer.
    if (Slot* own = roomFor(kReader)) {
      readNext(*own, lock);
    } else {
      arrived_.wait(lock);
    }
  }
}
