#include "read/work_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

TEST(WorkPoolTest, OneThreadIsTheCallersAlone) {
  WorkPool pool(1);
  EXPECT_EQ(pool.workers(), 0u);
  EXPECT_FALSE(pool.post([] {}));
  EXPECT_FALSE(pool.runQueued());
}

// However much is posted, no more than `threads - 1` workers run tasks,
// each on a thread of its own, made once.
TEST(WorkPoolTest, RunsTasksOnAtMostItsWorkers) {
  for (unsigned threads : {2u, 4u}) {
    std::atomic<unsigned> running{0};
    std::atomic<unsigned> most{0};
    std::atomic<unsigned> done{0};
    std::mutex mutex;
    std::set<std::thread::id> ids;
    {
      WorkPool pool(threads);
      EXPECT_EQ(pool.workers(), threads - 1);
      EXPECT_FALSE(pool.runQueued());
      for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(pool.post([&] {
          const unsigned now = ++running;
          unsigned seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          {
            const std::lock_guard<std::mutex> lock(mutex);
            ids.insert(std::this_thread::get_id());
          }
          --running;
          ++done;
        }));
      }
      while (done < 200) std::this_thread::yield();
    }
    EXPECT_LE(most.load(), threads - 1);
    EXPECT_LE(ids.size(), threads - 1);
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
  }
}

// The caller can take a queued task on itself, rather than wait for it.
TEST(WorkPoolTest, TheCallerRunsWhatIsQueued) {
  WorkPool pool(2);
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<bool> blocking{false};
  // The one worker waits until released; the next task stays queued.
  ASSERT_TRUE(pool.post([&] {
    blocking = true;
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return release; });
  }));
  while (!blocking) std::this_thread::yield();
  std::thread::id ranOn;
  ASSERT_TRUE(pool.post([&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_TRUE(pool.runQueued());
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(pool.runQueued());
  {
    const std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  released.notify_all();
}

// A call that throws anything but std::bad_alloc on another thread is no
// want of memory: it is not made again, and its exception reaches the
// caller; so does a task's that escapes on a worker.
TEST(WorkPoolTest, AFaultOnAWorkerReachesTheCaller) {
  WorkPool pool(4);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<unsigned> calls{0};
  EXPECT_THROW(forEachIndex(pool, 64,
                            [&](size_t) {
                              ++calls;
                              std::this_thread::sleep_for(std::chrono::microseconds(200));
                              if (std::this_thread::get_id() != caller) {
                                throw std::logic_error("a fault");
                              }
                            }),
               std::logic_error);
  EXPECT_EQ(calls.load(), 64u);
  ASSERT_TRUE(pool.post([] { throw std::logic_error("escaped"); }));
  pool.retireWorkers();
  EXPECT_THROW(pool.rethrowEscaped(), std::logic_error);
}

}  // namespace
