// Examines the items of a run on the threads of its pool and hands their
// outcomes on in the order of the items, so that what the run writes, and
// its exit code, are those of examining them one after the other.
#ifndef FWVER_APP_ORDERED_OUTCOMES_H_
#define FWVER_APP_ORDERED_OUTCOMES_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/outcome.h"
#include "read/work_pool.h"

// How an item is examined: beside others on the pool's threads, or alone,
// on one thread with nothing else at work.
enum class Sharing { kShared, kAlone };

// Examines one item. Shared, it may give nothing (or throw) when it ran
// short of something that the others held (memory, file handles); the item
// is then examined again alone, where its outcome, or its exception, is
// final.
using ExamineItem = std::function<std::optional<Outcome>(size_t item, Sharing sharing)>;

// Calls `examine` for each item below `count` on the threads of `pool`
// (this one among them), and `take` with each outcome, on this thread, in
// the order of the items. Item i starts only once item `after[i]` is done,
// where that is an earlier item (an empty `after`: no item waits). From the
// first item that must be examined again alone, the rest of the run goes
// on one thread. An exception that `take`, or `examine` alone, throws
// reaches the caller after every thread has left the items.
void examineInOrder(size_t count, WorkPool& pool, const std::vector<size_t>& after,
                    const ExamineItem& examine, const std::function<void(const Outcome&)>& take);

#endif  // FWVER_APP_ORDERED_OUTCOMES_H_
