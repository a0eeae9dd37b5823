#include "app/ordered_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The items of one run, shared by its threads. A thread takes the next item
// with one atomic step and marks it done with another; the lock is taken
// only to wake the run's own thread when it waits for the item just done,
// so that thousands of small files do not queue on it.
class Pool {
 public:
  Pool(size_t count, const std::function<Outcome(size_t)>& examine)
      : outcomes_(count), errors_(count), done_(new std::atomic<bool>[count]), examine_(examine) {
    for (size_t i = 0; i < count; ++i) done_[i] = false;
  }

  // Examines items until none is left to start.
  void work() {
    while (workOne()) {
    }
  }

  // Item i's outcome, once it is done, or the exception it threw; examines
  // items itself while none of the others' can be waited for.
  Outcome take(size_t i) {
    while (!done_[i]) {
      if (next_ < outcomes_.size() && !stopped_) {
        workOne();
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      waitingFor_ = i;
      wake_.wait(lock, [&] { return done_[i].load(); });
      waitingFor_ = kNone;
    }
    if (errors_[i]) std::rethrow_exception(errors_[i]);
    Outcome outcome = std::move(*outcomes_[i]);
    outcomes_[i].reset();
    return outcome;
  }

  // Starts no more items: the run ends early.
  void stop() { stopped_ = true; }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  // Examines the next item; false when none is left to start.
  bool workOne() {
    if (stopped_) return false;
    const size_t i = next_++;
    if (i >= outcomes_.size()) return false;
    try {
      outcomes_[i] = examine_(i);
    } catch (...) {
      errors_[i] = std::current_exception();
    }
    done_[i] = true;
    // Either the waiting thread sees the item done before it sleeps, or
    // this one sees it waiting: both steps are sequentially consistent.
    if (waitingFor_ == i) {
      const std::lock_guard<std::mutex> lock(mutex_);
      wake_.notify_one();
    }
    return true;
  }

  std::vector<std::optional<Outcome>> outcomes_;
  std::vector<std::exception_ptr> errors_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::atomic<size_t> waitingFor_{kNone};
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<Outcome(size_t)>& examine_;
};

}  // namespace

unsigned examiningThreads() {
  if (const char* text = std::getenv("FWVER_THREADS")) {
    const long threads = std::strtol(text, nullptr, 10);
    if (threads >= 1) return static_cast<unsigned>(std::min<long>(threads, kMostThreads));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min(cores, kMostThreads);
}

void examineInOrder(size_t count, unsigned threads, const std::function<Outcome(size_t)>& examine,
                    const std::function<void(const Outcome&)>& take) {
  if (threads <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) take(examine(i));
    return;
  }
  Pool pool(count, examine);
  std::vector<std::thread> workers;
  // A thread that cannot be started leaves its share to the others; this
  // one examines too.
  try {
    for (unsigned t = 1; t < threads && t < count; ++t) workers.emplace_back([&] { pool.work(); });
  } catch (const std::exception&) {
  }
  const auto joinAll = [&] {
    pool.stop();
    for (std::thread& worker : workers) worker.join();
  };
  try {
    for (size_t i = 0; i < count; ++i) take(pool.take(i));
  } catch (...) {
    joinAll();
    throw;
  }
  joinAll();
}
