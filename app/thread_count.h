// How many threads a run has: one pool of them does all of its work.
#ifndef FWVER_APP_THREAD_COUNT_H_
#define FWVER_APP_THREAD_COUNT_H_

// More threads than this read no faster: the disk and the memory's
// bandwidth are spent.
constexpr unsigned kMostThreads = 16;

// The run's threads: `setting` (FWVER_THREADS) when it is a number from 1
// up, else `cpus`, the processors the process may use; at most
// kMostThreads.
unsigned threadCount(const char* setting, unsigned cpus);

#endif  // FWVER_APP_THREAD_COUNT_H_
