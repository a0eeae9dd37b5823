#include "app/ordered_outcomes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

// The items of one run, shared by the threads that examine them. A thread
// takes the next item with one atomic step and marks it done with another,
// after its outcome is stored; one mutex and its condition variable serve
// the threads that wait: the run's thread for the item it is to hand on, a
// thread for the item its own follows, the run's thread for the others to
// leave. A thread that marks an item done takes the lock only when one of
// them may wait for it, so that thousands of small files do not queue on
// it: the waiter sets what it waits for before it looks at the item, the
// marker marks the item before it looks at what is waited for, both
// sequentially consistent, so that one of them sees the other.
class Items {
 public:
  Items(size_t count, const std::vector<size_t>& after, const ExamineItem& examine)
      : count_(count), after_(after), examine_(examine), outcomes_(count),
        state_(new std::atomic<State>[count]) {
    for (size_t i = 0; i < count; ++i) state_[i] = State::kWaiting;
  }

  // Examines items, shared, until none is left to start; leaves whatever
  // happens.
  void work() {
    struct Leave {
      Items& items;
      ~Leave() { items.leave(); }
    } leave{*this};
    while (examineNext()) {
    }
  }

  // Item i's outcome, once it is done, examining items meanwhile; none
  // when it must be examined again alone. An examination that failed for
  // any other reason than memory throws its exception here, on the run's
  // thread.
  std::optional<Outcome> take(size_t i) {
    while (state_[i] == State::kWaiting) {
      if (examineNext()) continue;
      std::unique_lock<std::mutex> lock(mutex_);
      awaited_ = i;
      changed_.wait(lock, [&] { return state_[i] != State::kWaiting; });
      awaited_ = kNone;
    }
    if (state_[i] == State::kFailed) {
      const std::lock_guard<std::mutex> lock(mutex_);
      std::rethrow_exception(failure_);
    }
    if (state_[i] == State::kAgain) return std::nullopt;
    return handOn(i);
  }

  // Starts no more items, and waits until every thread has left them.
  void stop() {
    next_ = count_;
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.wait(lock, [&] { return working_ == 0; });
  }

  // Item i once the others have stopped: its outcome, examined alone unless
  // it was done before.
  Outcome alone(size_t i) {
    if (state_[i] == State::kDone) return handOn(i);
    return *examine_(i, Sharing::kAlone);
  }

  // A thread that will call work(), or that leaves without.
  void join() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++working_;
  }
  void leave() {
    const std::lock_guard<std::mutex> lock(mutex_);
    --working_;
    if (stopping_) changed_.notify_all();
  }

 private:
  enum class State { kWaiting, kDone, kAgain, kFailed };
  static constexpr size_t kNone = SIZE_MAX;

  // Examines the next item not yet started; false when none is left.
  bool examineNext() {
    const size_t i = next_++;
    if (i >= count_) return false;
    if (!after_.empty() && after_[i] != i) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++following_;
      changed_.wait(lock, [&] { return state_[after_[i]] != State::kWaiting; });
      --following_;
    }
    bool failed = false;
    try {
      if (std::optional<Outcome> outcome = examine_(i, Sharing::kShared)) {
        outcomes_[i] = std::make_unique<Outcome>(std::move(*outcome));
      }
    } catch (const std::bad_alloc&) {
      // Short of memory beside the others: examined again alone.
    } catch (...) {
      // A fault of fwver's own: the run's thread throws it again.
      failed = true;
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    state_[i] = outcomes_[i] ? State::kDone : failed ? State::kFailed : State::kAgain;
    if (awaited_ == i || following_ > 0) {
      const std::lock_guard<std::mutex> lock(mutex_);
      changed_.notify_all();
    }
    return true;
  }

  // Item i's outcome, done, moved out of the heap and freed there.
  Outcome handOn(size_t i) {
    const std::unique_ptr<Outcome> outcome = std::move(outcomes_[i]);
    return std::move(*outcome);
  }

  const size_t count_;
  const std::vector<size_t>& after_;
  const ExamineItem& examine_;
  // Held on the heap, made by the thread that examined the item and freed
  // once handed on: thousands of items hold a pointer each until then.
  std::vector<std::unique_ptr<Outcome>> outcomes_;
  std::unique_ptr<std::atomic<State>[]> state_;
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<size_t> awaited_{kNone};  // the item the run's thread waits for
  std::atomic<unsigned> following_{0};  // threads waiting for the item theirs follows
  unsigned working_ = 0;     // threads in work(), or posted to be
  bool stopping_ = false;
  std::exception_ptr failure_;  // the first examination's that failed, by mutex_
};

}  // namespace

void examineInOrder(size_t count, WorkPool& pool, const std::vector<size_t>& after,
                    const ExamineItem& examine, const std::function<void(const Outcome&)>& take) {
  if (pool.threads() <= 1) {
    for (size_t i = 0; i < count; ++i) take(*examine(i, Sharing::kAlone));
    return;
  }
  Items items(count, after, examine);
  // Whatever way this ends, no thread is left among the items.
  struct Stop {
    Items& items;
    ~Stop() { items.stop(); }
  } stop{items};
  // The threads start with the first post: none for a run of one file,
  // unless it is large enough to be read ahead.
  for (size_t t = 0; t + 1 < std::min<size_t>(pool.threads(), count); ++t) {
    items.join();
    try {
      if (!pool.post([&items] { items.work(); })) throw std::bad_alloc();
    } catch (const std::exception&) {
      items.leave();  // no thread comes: the others share its items
      break;
    }
  }
  size_t i = 0;
  for (; i < count; ++i) {
    std::optional<Outcome> outcome = items.take(i);
    if (!outcome) break;
    take(*outcome);
  }
  if (i == count) return;
  // Short of something the threads held: the rest on this thread alone,
  // with what the idle threads hold given back.
  items.stop();
  pool.retireWorkers();
  for (; i < count; ++i) take(items.alone(i));
}
