// The fwver process: the real platform, the run, and the exit code.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/fwver.h"
#include "app/options.h"
#include "app/thread_count.h"
#include "platform/arguments.h"
#include "platform/cpus.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "platform/start_up.h"

int main(int argc, char** argv) {
  // With --check, a failure of the tool itself is an error (2), not a file
  // without a version (1).
  const int failedExitCode = checkRequested(argc, argv) ? 2 : 1;
  int exitCode;
  try {
    std::unique_ptr<StartUp> startUp = makeRealStartUp();
    std::unique_ptr<Disk> disk = makeRealDisk();
    const char* threadSetting = std::getenv("FWVER_THREADS");
    const unsigned threads = threadCount(threadSetting, usableCpus());
    const std::string warning = threadSettingWarning(threadSetting, threads);
    if (!warning.empty()) std::cerr << warning << "\n";
    Platform platform{*startUp, *disk, std::cout, std::cerr, threads};
    exitCode = runFwver(processArguments(argc, argv), platform);
  } catch (const std::bad_alloc&) {
    // Said without allocating: no memory may be left to say more with.
    std::cout.flush();
    std::fputs("fwver: out of memory\n", stderr);
    return failedExitCode;
  } catch (const std::exception& error) {
    // A fault of fwver's own, told as what it is.
    std::cout.flush();
    std::fputs(internalErrorLine(error.what()).c_str(), stderr);
    return failedExitCode;
  } catch (...) {
    std::cout.flush();
    std::fputs(internalErrorLine("an exception of no known kind").c_str(), stderr);
    return failedExitCode;
  }
  // The report is only as good as its delivery: a failed write of standard
  // output (a full disk, an I/O error) must not look like success. A write
  // into a closed pipe raises SIGPIPE, whose default action ends the process
  // quietly, as it does any Unix tool's; only where SIGPIPE is ignored does
  // the write fail with EPIPE and end up here.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "fwver: error writing standard output\n");
    return failedExitCode;
  }
  return exitCode;
}
