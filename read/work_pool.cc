#include "read/work_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FWVER_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FWVER_SANITIZED_BUILD 1
#endif
#endif

// The address space a worker's stack reserves, sixteen times what the
// deepest work needs: every test of the tool passes on workers of 16 KiB.
// A sanitizer's frames are many times larger: its build gives 4 MiB.
#if defined(FWVER_SANITIZED_BUILD)
constexpr size_t kWorkerStackBytes = 4 * 1024 * 1024;
#else
constexpr size_t kWorkerStackBytes = 256 * 1024;
#endif

}  // namespace

WorkPool::WorkPool(unsigned threads) : threads_(threads == 0 ? 1 : threads) {}

WorkPool::~WorkPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    tasks_.clear();
  }
  posted_.notify_all();
  for (SmallStackThread& worker : workers_) worker.join();
}

bool WorkPool::post(std::function<void()> task) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (idle_ <= tasks_.size() && workers_.size() < workers()) {
      // A thread that cannot be started leaves the work to the others.
      try {
        workers_.reserve(workers());
        workers_.emplace_back(kWorkerStackBytes, [this] { work(); });
      } catch (const std::exception&) {
      }
    }
    if (workers_.empty()) return false;
    tasks_.push_back(std::move(task));
  }
  posted_.notify_one();
  return true;
}

unsigned WorkPool::spareWorkers() {
  const std::lock_guard<std::mutex> lock(mutex_);
  const size_t spare = idle_ + (workers() - workers_.size());
  return static_cast<unsigned>(spare > tasks_.size() ? spare - tasks_.size() : 0);
}

void WorkPool::retireWorkers() {
  std::vector<SmallStackThread> workers;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    retiring_ = true;
    posted_.notify_all();
    workers.swap(workers_);
  }
  for (SmallStackThread& worker : workers) worker.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  retiring_ = false;
}

bool WorkPool::runQueued() {
  std::function<void()> task;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

void WorkPool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    posted_.wait(lock, [&] { return ending_ || retiring_ || !tasks_.empty(); });
    --idle_;
    if (ending_ || (retiring_ && tasks_.empty())) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    // A task meets its own failures; one that escapes must not end the
    // process from a worker: the caller throws it again.
    try {
      task();
    } catch (...) {
      const std::lock_guard<std::mutex> held(mutex_);
      if (!escaped_) escaped_ = std::current_exception();
    }
    lock.lock();
  }
}

namespace {

// The calls of one forEachIndex, shared by the threads that make them.
struct Indices {
  // Everything a thread needs is made before any thread starts: a call
  // that throws for want of memory is noted without allocating.
  Indices(size_t count, const std::function<void(size_t)>& fn)
      : count(count), fn(fn), failed(new std::atomic<bool>[count]) {
    for (size_t i = 0; i < count; ++i) failed[i] = false;
  }

  // Makes calls until none is left; a call that throws is left for later.
  void work(bool shared) {
    for (;;) {
      const size_t i = next++;
      if (i >= count) return;
      if (!shared) {
        fn(i);
        continue;
      }
      try {
        fn(i);
      } catch (const std::bad_alloc&) {
        failed[i] = true;
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::current_exception();
      }
    }
  }

  // A posted thread's calls, and its leaving, whatever happens.
  void workPosted() {
    struct Leave {
      Indices& indices;
      ~Leave() {
        const std::lock_guard<std::mutex> lock(indices.mutex);
        --indices.working;
        indices.left.notify_all();
      }
    } leave{*this};
    work(true);
  }

  const size_t count;
  const std::function<void(size_t)>& fn;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable left;  // a thread left the calls
  unsigned working = 0;          // threads posted, not yet gone
  std::unique_ptr<std::atomic<bool>[]> failed;
  std::exception_ptr error;  // the first call's that threw for another reason than memory
};

}  // namespace

void forEachIndex(WorkPool& pool, size_t count, const std::function<void(size_t)>& fn) {
  Indices indices(count, fn);
  const size_t helpers = pool.threads() > 1 && count > 1 ? std::min<size_t>(pool.threads(), count) - 1 : 0;
  for (size_t t = 0; t < helpers; ++t) {
    {
      const std::lock_guard<std::mutex> lock(indices.mutex);
      ++indices.working;
    }
    bool posted = false;
    try {
      posted = pool.post([&indices] { indices.workPosted(); });
    } catch (const std::exception&) {
    }
    if (!posted) {
      const std::lock_guard<std::mutex> lock(indices.mutex);
      --indices.working;
      break;
    }
  }
  // This thread's calls throw to the caller, but only once no other thread
  // is at work on the calls.
  std::exception_ptr error;
  try {
    indices.work(helpers > 0);
  } catch (...) {
    error = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(indices.mutex);
  indices.next = count;
  indices.left.wait(lock, [&] { return indices.working == 0; });
  lock.unlock();
  if (error) std::rethrow_exception(error);
  if (indices.error) std::rethrow_exception(indices.error);
  // What ran short beside others is done again alone, with the memory of
  // the idle threads given back.
  bool again = false;
  for (size_t i = 0; i < count && !again; ++i) again = indices.failed[i];
  if (!again) return;
  pool.retireWorkers();
  for (size_t i = 0; i < count; ++i) {
    if (indices.failed[i]) fn(i);
  }
}

void WorkPool::rethrowEscaped() {
  std::exception_ptr escaped;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    escaped = escaped_;
  }
  if (escaped) std::rethrow_exception(escaped);
}
