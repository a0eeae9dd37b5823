// libFuzzer entry point: see checkUf2Image in fuzz_checks.h.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkUf2Image(data, size);
  return 0;
}
