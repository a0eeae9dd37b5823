/*
 * Counts the processors as the set bits of the process's affinity mask.
 */
#include "platform/cpus.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

unsigned usableCpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  unsigned cpus = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    cpus = static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  // hardware_concurrency may itself return 0 when the number is unknown.
  return std::max(cpus, 1u);
}
