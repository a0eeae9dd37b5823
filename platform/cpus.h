// How many processors the process may run on at once.
#ifndef FWVER_PLATFORM_CPUS_H_
#define FWVER_PLATFORM_CPUS_H_

// The processors of the process's affinity mask (taskset, start /affinity),
// fewer where a CPU quota (a container's cgroup) allows less time than
// that; at least 1.
unsigned usableCpus();

#endif  // FWVER_PLATFORM_CPUS_H_
