// Examines the items of a run on a few threads at once and hands their
// outcomes on in the order of the items, so that what the run writes, and
// its exit code, are those of examining them one after the other.
#ifndef FWVER_APP_ORDERED_POOL_H_
#define FWVER_APP_ORDERED_POOL_H_

#include <cstddef>
#include <functional>

#include "app/outcome.h"

// The threads a run examines files on: FWVER_THREADS when it is set to a
// number from 1 up, else the processor's cores, at most kMostThreads.
unsigned examiningThreads();

constexpr unsigned kMostThreads = 16;

// Calls `examine(i)` for each i below `count`, on up to `threads` threads
// (this one among them), and `take` with each outcome, on this thread, in
// the order of i. At most `threads` items are examined at once, and an
// outcome waits for `take` only as long as one before it is not done. An
// exception that `examine` throws reaches the caller when its item's turn
// comes, after the outcomes before it were taken.
void examineInOrder(size_t count, unsigned threads, const std::function<Outcome(size_t)>& examine,
                    const std::function<void(const Outcome&)>& take);

#endif  // FWVER_APP_ORDERED_POOL_H_
