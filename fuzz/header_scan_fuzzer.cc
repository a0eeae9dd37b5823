// libFuzzer entry point: see checkHeaderScan in fuzz_checks.h.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkHeaderScan(data, size);
  return 0;
}
