// The fwver process: the real platform, the run, and the exit code.
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/fwver.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "platform/start_up.h"

int main(int argc, char** argv) {
  int exitCode;
  try {
    std::unique_ptr<StartUp> startUp = makeRealStartUp();
    std::unique_ptr<Disk> disk = makeRealDisk();
    Platform platform{*startUp, *disk, std::cout};
    exitCode = runFwver(std::vector<std::string>(argv, argv + argc), platform);
  } catch (const std::bad_alloc&) {
    // Said without allocating: no memory may be left to say more with.
    std::cout.flush();
    std::fputs("fwver: out of memory\n", stderr);
    return 1;
  } catch (const std::exception& error) {
    std::cout.flush();
    std::fprintf(stderr, "fwver: %s\n", error.what());
    return 1;
  }
  // The report is only as good as its delivery: a failed write of standard
  // output (a full disk, an I/O error) must not look like success. A write
  // into a closed pipe raises SIGPIPE, whose default action ends the process
  // quietly, as it does any Unix tool's; only where SIGPIPE is ignored does
  // the write fail with EPIPE and end up here.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "fwver: error writing standard output\n");
    return 1;
  }
  return exitCode;
}
