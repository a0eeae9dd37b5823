#include "app/thread_count.h"

#include <algorithm>
#include <cstdlib>

unsigned threadCount(const char* setting, unsigned cpus) {
  if (setting != nullptr) {
    const long threads = std::strtol(setting, nullptr, 10);
    if (threads >= 1) return static_cast<unsigned>(std::min<long>(threads, kMostThreads));
  }
  return std::clamp(cpus, 1u, kMostThreads);
}
