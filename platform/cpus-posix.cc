#include "platform/cpus.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

#ifdef __linux__
// The processors in the affinity mask; 0 when it cannot be read.
unsigned affinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

// The processors' worth of time that the quota of the cgroup directory
// `dir` and of those above it allow (cgroup v2 cpu.max: "QUOTA PERIOD" or
// "max PERIOD"), rounded up; 0 for no quota.
unsigned quotaCpus(std::string dir) {
  unsigned most = 0;
  for (;;) {
    std::ifstream file("/sys/fs/cgroup" + dir + "/cpu.max");
    std::string quota;
    double period = 0;
    if (file >> quota >> period && quota != "max" && period > 0) {
      const double cpus = std::stod(quota) / period;
      const unsigned whole = std::max(1u, static_cast<unsigned>(cpus + 0.999));
      most = most == 0 ? whole : std::min(most, whole);
    }
    if (dir.empty() || dir == "/") return most;
    dir.erase(dir.rfind('/'));
  }
}

// The cgroup v2 directory of the process ("0::/PATH" in /proc/self/cgroup).
std::string cgroupDir() {
  std::ifstream file("/proc/self/cgroup");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  }
  return "/";
}
#endif

}  // namespace

unsigned usableCpus() {
  unsigned cpus = 0;
#ifdef __linux__
  cpus = affinityCpus();
  try {
    const unsigned quota = quotaCpus(cgroupDir());
    if (quota > 0) cpus = cpus == 0 ? quota : std::min(cpus, quota);
  } catch (const std::exception&) {
    // An unreadable quota is no quota.
  }
#endif
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  return std::max(cpus, 1u);
}
