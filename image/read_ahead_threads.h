// The threads that the read-aheads of a run may have at once, shared by the
// files it reads at the same time, so that a run of many large images
// starts no more threads, and holds no more blocks, than the budget allows.
#ifndef FWVER_IMAGE_READ_AHEAD_THREADS_H_
#define FWVER_IMAGE_READ_AHEAD_THREADS_H_

#include <algorithm>
#include <atomic>
#include <cstdint>

class ReadAheadThreads {
 public:
  // A file this large gains from reading ahead: below it, the threads
  // would cost more to start than the reading takes.
  static constexpr uint64_t kFromBytes = uint64_t{8} << 20;

  // `most` threads, for files of `fromBytes` and more.
  explicit ReadAheadThreads(unsigned most, uint64_t fromBytes = kFromBytes)
      : fromBytes_(fromBytes), free_(most) {}

  uint64_t fromBytes() const { return fromBytes_; }

  // Takes up to `want` of the threads that are free; returns how many.
  unsigned acquire(unsigned want) {
    unsigned free = free_.load();
    unsigned taken;
    do {
      taken = std::min(want, free);
    } while (taken > 0 && !free_.compare_exchange_weak(free, free - taken));
    return taken;
  }

  // Gives back `count` threads that acquire took.
  void release(unsigned count) { free_ += count; }

 private:
  const uint64_t fromBytes_;
  std::atomic<unsigned> free_;
};

// The threads that the reading of one file takes from a budget, given back
// when the reading ends: none for a file too small to gain from them.
class ReadAheadLease {
 public:
  // More threads than this for one file copy no faster: the memory's
  // bandwidth is spent.
  static constexpr unsigned kMostPerFile = 6;

  ReadAheadLease(ReadAheadThreads* budget, uint64_t fileSize)
      : budget_(budget),
        threads_(budget != nullptr && fileSize >= budget->fromBytes()
                     ? budget->acquire(kMostPerFile)
                     : 0) {}
  ~ReadAheadLease() {
    if (threads_ > 0) budget_->release(threads_);
  }
  ReadAheadLease(const ReadAheadLease&) = delete;
  ReadAheadLease& operator=(const ReadAheadLease&) = delete;

  unsigned threads() const { return threads_; }

 private:
  ReadAheadThreads* budget_;
  unsigned threads_;
};

#endif  // FWVER_IMAGE_READ_AHEAD_THREADS_H_
