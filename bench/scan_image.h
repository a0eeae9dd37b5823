// The memory image that the benchmark reads with --scan: pseudo-random
// bytes with an MCUboot image and an ESP-IDF application descriptor
// planted in them, and bare magics that no header follows.
#ifndef FWVER_BENCH_SCAN_IMAGE_H_
#define FWVER_BENCH_SCAN_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "testing/image_builder.h"

// The memory, from address 0, and the components that --scan finds in it,
// by address, each as "NAME VERSION" ("mcuboot@0x3200000 2.1.0+5").
struct ScanImage {
  Bytes memory;
  std::vector<std::string> components;
};

// A memory image of `megabytes` MiB (at least 1).
ScanImage scanImage(uint64_t megabytes);

// The components of fwver's --scan report `out` of one file, in its order,
// each as "NAME VERSION"; a line that is not a component's, as it stands.
std::vector<std::string> reportedComponents(const std::string& out);

#endif  // FWVER_BENCH_SCAN_IMAGE_H_
