// The threads of a run: the run's own thread and up to `threads - 1`
// workers, each made once, when work is posted that no idle worker can
// take. Every file of the run and every block read ahead is done on one of
// them, so that the run never has more threads than it was given.
#ifndef FWVER_READ_WORK_POOL_H_
#define FWVER_READ_WORK_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/small_stack_thread.h"

class WorkPool {
 public:
  // A pool of `threads` threads, the caller's among them; none are made yet.
  explicit WorkPool(unsigned threads);
  // Ends the workers once their tasks are done; tasks not started are dropped.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // The threads it was given, the caller's among them.
  unsigned threads() const { return threads_; }

  // The most workers it makes: `threads - 1`.
  unsigned workers() const { return threads_ - 1; }

  // Queues `task` for a worker, making one when none is idle and fewer
  // than workers() run. False, and nothing queued, when there is no worker
  // and none can be made (no memory for its stack, a process limit): the
  // caller then does the work itself.
  bool post(std::function<void()> task);

  // Runs one queued task on this thread; false when none is queued.
  bool runQueued();

  // Ends the workers once the queued tasks are done, so that what they
  // hold (their stacks above all) is given back; a later post makes new
  // ones. For work that is done again alone after it ran short beside
  // others.
  void retireWorkers();

  // How many workers could take a task now: the idle ones, and those not
  // yet made, less the tasks that wait.
  unsigned spareWorkers();

  // Throws, on the caller's thread, the first exception that escaped a
  // task on a worker: a fault of fwver's own, which no task may swallow.
  void rethrowEscaped();

 private:
  // A worker: runs tasks until the pool ends.
  void work();

  const unsigned threads_;
  unsigned idle_ = 0;  // workers waiting for a task
  bool ending_ = false;
  bool retiring_ = false;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  std::vector<SmallStackThread> workers_;
  std::exception_ptr escaped_;  // the first a task let escape
};

// Calls `fn(i)` for each i below `count` on the threads of `pool`, this one
// among them, and returns once every call is done. A call that throws on
// another thread for want of memory is made again on this one once the
// others are done, so that a thread that ran short changes nothing; there
// its exception reaches the caller, as any other exception of a call does
// once every thread has left the calls.
void forEachIndex(WorkPool& pool, size_t count, const std::function<void(size_t)>& fn);

#endif  // FWVER_READ_WORK_POOL_H_
