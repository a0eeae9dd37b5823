// A thread whose stack reserves only as much address space as it is
// given, where the platform lets a thread's stack be chosen. A run's
// threads need a few KiB of stack each, and the default (8 MiB on Linux)
// for each of 16 threads would take most of a small address-space limit.
#ifndef FWVER_PLATFORM_SMALL_STACK_THREAD_H_
#define FWVER_PLATFORM_SMALL_STACK_THREAD_H_

#include <cstddef>
#include <functional>
#include <memory>

class SmallStackThread {
 public:
  // Starts `run` on a new thread whose stack reserves `stackBytes` (at
  // least the platform's least; 0: the platform's default). Throws
  // std::system_error when no thread can be started (no memory for its
  // stack, a limit of threads), std::bad_alloc when there is no memory to
  // hold what starts it. An exception that leaves `run` ends the process.
  SmallStackThread(size_t stackBytes, std::function<void()> run);
  SmallStackThread(SmallStackThread&& other) noexcept;
  SmallStackThread& operator=(SmallStackThread&& other) = delete;
  // Joins the thread unless it was joined.
  ~SmallStackThread();

  // Waits until `run` has returned.
  void join();

  // The state of one thread, kept in place while the thread runs.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

#endif  // FWVER_PLATFORM_SMALL_STACK_THREAD_H_
