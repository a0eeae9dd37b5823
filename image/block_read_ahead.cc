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
size_t bufferSize(const BlockLayout& layout) {
  return (layout.room + layout.blockSize + layout.after + layout.overread + 63) / 64 * 64;
}

}  // namespace

BlockReadAhead::BlockReadAhead(File& file, const BlockLayout& layout, BlockScan scan,
                               unsigned threads)
    : file_(file), layout_(layout), scan_(std::move(scan)),
      memory_((2 * threads + 1) * bufferSize(layout)) {
  // Two buffers for each thread, one to read into while the reader holds
  // the other, and one for the reader, which reads a block itself rather
  // than wait for one that no thread has started on, as the first.
  const size_t size = bufferSize(layout);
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
  const BlockLayout& layout = layout_;
  char* text = block.text;
  const uint64_t start = layout.base + index * layout.blockSize;
  // Before the file's start stands a line feed, as if a line ended there,
  // and zeros before it.
  const size_t lead = static_cast<size_t>(std::min<uint64_t>(layout.before, start));
  const size_t unread = layout.before - lead;
  if (unread > 0) {
    std::memset(text + layout.room - layout.before, 0, unread);
    text[layout.room - lead - 1] = '\n';
  }
  block.origin = start - layout.room;
  const int64_t n = file_.readAt(start - lead, text + layout.room - lead,
                                 lead + layout.blockSize + layout.after);
  block.failed = n < 0;
  block.marks.clear();
  block.textEnds = false;
  block.tally = LineTally();
  block.outOfMemory = false;
  if (block.failed) return;
  // A file that ended before the block (one that shrank) leaves it empty.
  const size_t own = static_cast<size_t>(n) > lead ? static_cast<size_t>(n) - lead : 0;
  block.from = layout.room;
  block.to = layout.room + std::min(own, layout.blockSize);
  block.held = layout.room + own;
  // Read with what follows it, a block that ends the file is the one that
  // holds its end; read alone, also a full one may be followed by none.
  block.last = layout.after > 0 ? own <= layout.blockSize : own < layout.blockSize;
  // What a scan reads past the file's end is then the same for every scan.
  if (own < layout.blockSize + layout.after) std::memset(text + block.held, 0, layout.overread);
  block.scannedTo = block.last ? block.to
                               : std::max(block.from, block.to - std::min(block.to, layout.unscannedTail));
  if (!scan_) return;
  uint32_t marks[kMarkBatch + kMarkSlack];
  try {
    for (size_t at = block.from; at < block.scannedTo && !block.textEnds; at += kMarkBatch) {
      const size_t count =
          scan_(text, at, std::min(block.scannedTo, at + kMarkBatch), marks, &block.tally);
      block.marks.insert(block.marks.end(), marks, marks + count);
      block.textEnds = count > 0 && text[marks[count - 1]] == kTextEnd;
    }
  } catch (const std::bad_alloc&) {
    block.outOfMemory = true;
  }
}

const ScannedBlock& BlockReadAhead::take(uint64_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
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

void BlockReadAhead::giveBack(uint64_t index) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& slot : slots_) {
    if (slot->state != Slot::State::kHeld || slot->index != index) continue;
    slot->state = Slot::State::kFree;
    if (slot->owner != kReader) roomMade_[slot->owner]->notify_one();
  }
}
