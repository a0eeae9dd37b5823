// Everything the tool takes from the operating system, in one place, so
// that the core can run on the real machine or on test doubles.
#ifndef FWVER_PLATFORM_PLATFORM_H_
#define FWVER_PLATFORM_PLATFORM_H_

#include <ostream>

#include "platform/disk.h"
#include "platform/start_up.h"

struct Platform {
  StartUp& startUp;
  Disk& disk;
  std::ostream& out;  // standard output: the report and every message
  std::ostream& err;  // standard error: the verbose notes and usage errors
  unsigned threads = 1;  // how many files may be read at once
};

#endif  // FWVER_PLATFORM_PLATFORM_H_
