#include "read/work_pool.h"

#include <exception>
#include <utility>

WorkPool::WorkPool(unsigned threads) : threads_(threads == 0 ? 1 : threads) {}

WorkPool::~WorkPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    tasks_.clear();
  }
  posted_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

unsigned WorkPool::workers() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) {
    started_ = true;
    // A thread that cannot be started (no memory for its stack, a process
    // limit) leaves its share of the work to the others.
    try {
      workers_.reserve(threads_ - 1);
      while (workers_.size() + 1 < threads_) workers_.emplace_back([this] { work(); });
    } catch (const std::exception&) {
    }
  }
  return static_cast<unsigned>(workers_.size());
}

bool WorkPool::post(std::function<void()> task) {
  if (workers() == 0) return false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_one();
  return true;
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
    posted_.wait(lock, [&] { return ending_ || !tasks_.empty(); });
    if (ending_) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    // A task meets its own failures; one that escapes must not end the
    // process from a worker.
    try {
      task();
    } catch (...) {
    }
    lock.lock();
  }
}
