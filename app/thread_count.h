// How many threads a run has: one pool of them does all of its work.
#ifndef FWVER_APP_THREAD_COUNT_H_
#define FWVER_APP_THREAD_COUNT_H_

#include <string>

// More threads than this read no faster: the disk and the memory's
// bandwidth are spent.
constexpr unsigned kMostThreads = 16;

// The largest FWVER_THREADS that is a setting; one above kMostThreads
// gives kMostThreads.
constexpr unsigned kMostThreadSetting = 1024;

// The run's threads: `setting` (FWVER_THREADS) when it is a number from 1
// to kMostThreadSetting, else `cpus`, the processors the process may use;
// at most kMostThreads.
unsigned threadCount(const char* setting, unsigned cpus);

// The warning for a `setting` that threadCount passes over, one line
// without its line end: "" when it is unset or a number from 1 to
// kMostThreadSetting. `threads` is the count the run takes instead.
std::string threadSettingWarning(const char* setting, unsigned threads);

#endif  // FWVER_APP_THREAD_COUNT_H_
