#include "read/block_read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <exception>
#include <utility>

#include "platform/disk.h"
#include "read/work_pool.h"

namespace {

// A scan writes its marks a batch of characters at a time: large enough
// that what each call of the scan costs to start is small beside its work.
constexpr size_t kMarkBatch = 16 * 1024;

// How long a waiter spins before it sleeps: about the time that waking a
// sleeping thread takes.
constexpr std::chrono::microseconds kSpin(50);

// Tells the processor that this thread spins.
inline void pause() {
#if defined(__x86_64__) || defined(_M_X64)
  __builtin_ia32_pause();
#endif
}

// The bytes of one buffer, rounded to cache lines so that every buffer
// starts on one.
size_t bufferSize(const BlockLayout& layout) {
  return (layout.room + layout.blockSize + layout.after + layout.overread + 63) / 64 * 64;
}

}  // namespace

unsigned readAheadHelpers(WorkPool* pool, uint64_t fileSize, uint64_t fromBytes) {
  if (pool == nullptr || fileSize < fromBytes) return 0;
  // Threads busy with other files would not come: their buffers would
  // only take memory.
  return std::min(pool->spareWorkers(), BlockReadAhead::kMostHelpers);
}

BlockReadAhead::BlockReadAhead(File& file, const BlockLayout& layout, BlockScan scan,
                               WorkPool& pool, unsigned helpers)
    : file_(file), layout_(layout), scan_(std::move(scan)), pool_(pool), helpers_(helpers),
      memory_((2 * helpers + 2) * bufferSize(layout)), slots_(2 * helpers + 2),
      control_(std::make_shared<Control>(helpers)), reach_(layout.reach) {
  // Two buffers for each helper and for the reader: one to read into while
  // the other waits to be taken or is held.
  const size_t size = bufferSize(layout);
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].text = memory_.data() + i * size;
    slots_[i].owner = i / 2 < helpers ? static_cast<unsigned>(i / 2) : kReader;
    slots_[i].marks = std::unique_ptr<uint32_t[]>(new uint32_t[kMarkBatch + kMarkSlack]);
  }
  const std::lock_guard<std::mutex> lock(control_->mutex);
  postHelpers();
}

BlockReadAhead::~BlockReadAhead() { stop(); }

void BlockReadAhead::stop() {
  std::unique_lock<std::mutex> lock(control_->mutex);
  control_->stopped = true;
  wakeHelpers();
  control_->arrived.wait(lock, [&] { return control_->inside == 0; });
}

void BlockReadAhead::wakeHelpers() {
  ++control_->changes;
  for (std::condition_variable& room : control_->room) room.notify_one();
}

void BlockReadAhead::waitForChange(Control& control, std::condition_variable& wake,
                                   std::unique_lock<std::mutex>& lock) {
  const uint64_t seen = control.changes;
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (control.changes == seen && std::chrono::steady_clock::now() < until) {
    for (int i = 0; i < 16 && control.changes == seen; ++i) pause();
  }
  lock.lock();
  if (control.changes == seen) wake.wait(lock);
}

void BlockReadAhead::postHelpers() {
  unsigned posted = 0;
  for (; posted < helpers_; ++posted) {
    std::shared_ptr<Control> control = control_;
    try {
      // The pool takes its own lock: never while a task holds this one.
      if (!pool_.post([control, this, posted] { help(control, this, posted); })) break;
    } catch (const std::exception&) {
      break;
    }
  }
  // The reader reads into the buffers of the helpers that never came.
  for (Slot& slot : slots_) {
    if (slot.owner != kReader && slot.owner >= posted) slot.owner = kReader;
  }
}

void BlockReadAhead::help(const std::shared_ptr<Control>& control, BlockReadAhead* self,
                          unsigned owner) {
  std::unique_lock<std::mutex> lock(control->mutex);
  // A task that comes after the reading ended finds only the control.
  if (control->stopped) return;
  ++control->inside;
  // A helper stays while the reading goes on: a buffer given back soon
  // makes room for its next read.
  while (!control->stopped && !self->ended_) {
    Slot* slot = self->room(owner);
    if (slot == nullptr) {
      waitForChange(*control, control->room[owner], lock);
      continue;
    }
    self->readNext(*slot, lock);
  }
  --control->inside;
  control->arrived.notify_all();
}

BlockReadAhead::Slot* BlockReadAhead::room(unsigned owner) {
  if (ended_ || next_ >= reach_) return nullptr;
  Slot* free = nullptr;
  for (Slot& slot : slots_) {
    if (slot.owner != owner) continue;
    // The reader, which may hold no block while it waits, reads one block
    // of its own ahead at a time, as it does while it holds one.
    if (owner == kReader && slot.state == Slot::State::kRead) return nullptr;
    if (free == nullptr && slot.state == Slot::State::kFree) free = &slot;
  }
  return free;
}

void BlockReadAhead::readNext(Slot& slot, std::unique_lock<std::mutex>& lock) {
  const uint64_t index = next_++;
  slot.state = Slot::State::kReading;
  lock.unlock();
  readBlock(index, slot);
  lock.lock();
  slot.index = index;
  slot.state = Slot::State::kRead;
  ++control_->changes;
  if (slot.block.last || slot.block.failed) {
    ended_ = true;
    wakeHelpers();  // they leave
  }
  control_->arrived.notify_all();
}

void BlockReadAhead::readBlock(uint64_t index, Slot& slot) {
  const BlockLayout& layout = layout_;
  ScannedBlock& block = slot.block;
  char* text = slot.text;
  block.text = text;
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
  block.failure = nullptr;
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
  if (scan_) scanBlock(slot);
}

void BlockReadAhead::scanBlock(Slot& slot) {
  ScannedBlock& block = slot.block;
  uint32_t* const marks = slot.marks.get();
  try {
    for (size_t at = block.from; at < block.scannedTo && !block.textEnds; at += kMarkBatch) {
      const size_t count =
          scan_(slot.text, at, std::min(block.scannedTo, at + kMarkBatch), marks, &block.tally);
      block.marks.insert(block.marks.end(), marks, marks + count);
      block.textEnds = count > 0 && slot.text[marks[count - 1]] == kTextEnd;
    }
  } catch (const std::bad_alloc&) {
    // The reading meets it alone, on one thread.
    block.outOfMemory = true;
  } catch (...) {
    block.failure = std::current_exception();  // the reader throws it again
  }
}

const ScannedBlock& BlockReadAhead::take(uint64_t index) {
  std::unique_lock<std::mutex> lock(control_->mutex);
  if (reach_ <= index) {
    reach_ = index + 1;
    wakeHelpers();
  }
  for (;;) {
    for (Slot& slot : slots_) {
      if (slot.state == Slot::State::kRead && slot.index == index) {
        slot.state = Slot::State::kHeld;
        return slot.block;
      }
    }
    // Rather than wait, the reader reads the next block that no helper has
    // started on, this one or one after it, into a buffer of its own.
    if (Slot* own = room(kReader)) {
      readNext(*own, lock);
    } else {
      waitForChange(*control_, control_->arrived, lock);
    }
  }
}

void BlockReadAhead::giveBack(uint64_t index) {
  const std::lock_guard<std::mutex> lock(control_->mutex);
  for (Slot& slot : slots_) {
    if (slot.state != Slot::State::kHeld || slot.index != index) continue;
    slot.state = Slot::State::kFree;
    ++control_->changes;
    if (slot.owner != kReader) control_->room[slot.owner].notify_one();
  }
}

void BlockReadAhead::setReach(uint64_t blocks) {
  const std::lock_guard<std::mutex> lock(control_->mutex);
  // Only a helper that found the reach reached waits for it to widen.
  const bool blocked = next_ >= reach_;
  reach_ = blocks;
  if (blocked && next_ < reach_) wakeHelpers();
}
