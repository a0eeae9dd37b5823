#include "app/ordered_outcomes.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace {

// The items of one run, shared by the threads that examine them. One mutex
// guards all of it; its condition variable says that an item is done or
// that a thread left the items.
class Items {
 public:
  Items(size_t count, const std::vector<size_t>& after, const ExamineItem& examine)
      : count_(count), after_(after), examine_(examine), outcomes_(count), state_(count) {}

  // Examines items, shared, until none is left to start.
  void work() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!examineNext(lock)) break;
    }
    leave();
  }

  // Item i's outcome, once it is done, examining items meanwhile; none
  // when it must be examined again alone.
  std::optional<Outcome> take(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (state_[i] < State::kDone) {
      if (!examineNext(lock)) changed_.wait(lock);
    }
    if (state_[i] == State::kAgain) return std::nullopt;
    return std::move(outcomes_[i]);
  }

  // Starts no more items, and waits until every thread has left them.
  void stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    next_ = count_;
    changed_.wait(lock, [&] { return working_ == 0 && examining_ == 0; });
  }

  // Item i once the others have stopped: its outcome, examined alone unless
  // it was done before.
  Outcome alone(size_t i) {
    if (state_[i] == State::kDone) return std::move(*outcomes_[i]);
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
    changed_.notify_all();
  }

 private:
  enum class State { kWaiting, kExamining, kDone, kAgain };

  // Examines the next item not yet started, unlocking `lock` meanwhile;
  // false when none is left.
  bool examineNext(std::unique_lock<std::mutex>& lock) {
    if (next_ >= count_) return false;
    const size_t i = next_++;
    state_[i] = State::kExamining;
    ++examining_;
    if (!after_.empty() && after_[i] != i) {
      changed_.wait(lock, [&] { return state_[after_[i]] >= State::kDone; });
    }
    lock.unlock();
    std::optional<Outcome> outcome;
    try {
      outcome = examine_(i, Sharing::kShared);
    } catch (...) {
    }
    lock.lock();
    outcomes_[i] = std::move(outcome);
    state_[i] = outcomes_[i] ? State::kDone : State::kAgain;
    --examining_;
    changed_.notify_all();
    return true;
  }

  const size_t count_;
  const std::vector<size_t>& after_;
  const ExamineItem& examine_;
  std::vector<std::optional<Outcome>> outcomes_;
  std::vector<State> state_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  unsigned working_ = 0;    // threads in work(), or posted to be
  unsigned examining_ = 0;  // items being examined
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
  // Short of something the threads held: the rest on this thread alone.
  items.stop();
  for (; i < count; ++i) take(items.alone(i));
}
