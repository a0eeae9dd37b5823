// What the processor, and the operating system, let the scans use, asked
// once: the choice of each text format's fastest scan.
#ifndef FWVER_READ_CPU_FEATURES_H_
#define FWVER_READ_CPU_FEATURES_H_

// Whether AVX2 scans run here: they need AVX2 and POPCNT, which every
// processor with AVX2 has, and an operating system that saves the AVX
// registers. False where the build has no AVX2 scans (not x86-64).
bool cpuRunsAvx2();

#endif  // FWVER_READ_CPU_FEATURES_H_
