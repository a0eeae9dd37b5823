/*
 * Asks CPUID directly under MSVC and through compiler builtins elsewhere on x86-64; other
 * processors get a plain false.
 */
#include "read/cpu_features.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#endif

bool cpuRunsAvx2() {
#if defined(__x86_64__) || defined(_M_X64)
#if defined(_MSC_VER)
  int regs[4];
  __cpuid(regs, 1);
  const bool popcnt = (regs[2] & (1 << 23)) != 0;
  // Bit 27 is tested first because xgetbv faults without it; mask 0x6 requires both XMM and YMM
  // state to be enabled.
  const bool osSavesAvx = (regs[2] & (1 << 27)) != 0 && (regs[2] & (1 << 28)) != 0 &&
                          (_xgetbv(0) & 0x6) == 0x6;
  if (!popcnt || !osSavesAvx) return false;
  __cpuidex(regs, 7, 0);
  return (regs[1] & (1 << 5)) != 0;
#else
  static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return runs;
#endif
#else
  return false;
#endif
}
