#include "platform/small_stack_thread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

struct SmallStackThread::State {
  std::function<void()> run;
  pthread_t thread{};
  bool joinable = false;
};

namespace {

// The thread's start: runs what it was given. noexcept: an exception that
// escapes ends the process, as it does from a std::thread.
void* startThread(void* state) noexcept {
  static_cast<SmallStackThread::State*>(state)->run();
  return nullptr;
}

// Throws the std::system_error of a pthread call's result, unless it is 0.
void check(int result) {
  if (result != 0) throw std::system_error(result, std::generic_category(), "pthread");
}

// The attributes of a new thread whose stack is `stackBytes` (0: the
// default), destroyed with it.
struct Attributes {
  explicit Attributes(size_t stackBytes) {
    check(pthread_attr_init(&attr));
    if (stackBytes == 0) return;
    const size_t size = std::max<size_t>(stackBytes, PTHREAD_STACK_MIN);
    const int set = pthread_attr_setstacksize(&attr, size);
    if (set != 0) pthread_attr_destroy(&attr);
    check(set);
  }
  ~Attributes() { pthread_attr_destroy(&attr); }
  pthread_attr_t attr;
};

}  // namespace

SmallStackThread::SmallStackThread(size_t stackBytes, std::function<void()> run)
    : state_(new State{std::move(run)}) {
  const Attributes attributes(stackBytes);
  check(pthread_create(&state_->thread, &attributes.attr, startThread, state_.get()));
  state_->joinable = true;
}

SmallStackThread::SmallStackThread(SmallStackThread&& other) noexcept = default;

SmallStackThread::~SmallStackThread() {
  if (state_ != nullptr && state_->joinable) join();
}

void SmallStackThread::join() {
  check(pthread_join(state_->thread, nullptr));
  state_->joinable = false;
}
