#include "app/ordered_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// What examining one item came to.
struct Result {
  std::optional<Outcome> outcome;
  std::exception_ptr error;
  bool done = false;
};

// The items of one run, shared by its threads.
class Pool {
 public:
  Pool(size_t count, const std::function<Outcome(size_t)>& examine)
      : results_(count), examine_(examine) {}

  // Examines items until none is left to start.
  void work() {
    while (workOne()) {
    }
  }

  // Item i's result, once it is done; examines items itself while none of
  // the others' can be waited for.
  Result take(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!results_[i].done) {
      if (next_ < results_.size()) {
        lock.unlock();
        workOne();
        lock.lock();
      } else {
        done_.wait(lock);
      }
    }
    Result result = std::move(results_[i]);
    results_[i] = Result();
    return result;
  }

  // Starts no more items: the run ends early.
  void stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }

 private:
  // Examines the next item; false when none is left to start.
  bool workOne() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (next_ == results_.size() || stopped_) return false;
    const size_t i = next_++;
    lock.unlock();
    Result result;
    try {
      result.outcome = examine_(i);
    } catch (...) {
      result.error = std::current_exception();
    }
    result.done = true;
    lock.lock();
    results_[i] = std::move(result);
    done_.notify_all();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<Result> results_;
  size_t next_ = 0;
  bool stopped_ = false;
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
    for (size_t i = 0; i < count; ++i) {
      Result result = pool.take(i);
      if (result.error) std::rethrow_exception(result.error);
      take(*result.outcome);
    }
  } catch (...) {
    joinAll();
    throw;
  }
  joinAll();
}
