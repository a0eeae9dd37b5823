#include "platform/small_stack_thread.h"

#include <thread>
#include <utility>

// Windows commits a thread's stack as it grows and limits what is
// committed, not the address space reserved: a std::thread with the
// executable's default stack costs nothing that a limit counts.
struct SmallStackThread::State {
  std::thread thread;
};

SmallStackThread::SmallStackThread(size_t, std::function<void()> run)
    : state_(new State) {
  state_->thread = std::thread(std::move(run));
}

SmallStackThread::SmallStackThread(SmallStackThread&& other) noexcept = default;

SmallStackThread::~SmallStackThread() {
  if (state_ != nullptr && state_->thread.joinable()) join();
}

void SmallStackThread::join() { state_->thread.join(); }
