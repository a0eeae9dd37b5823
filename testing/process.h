// Runs a program as a child process, for the end-to-end tests and the
// benchmarks.
#ifndef FWVER_TESTING_PROCESS_H_
#define FWVER_TESTING_PROCESS_H_

#include <string>
#include <vector>

// What a finished process wrote and returned.
struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when it did not exit normally
  long maxResidentKiB = 0;  // the most memory it held at once
};

// Runs `argv` (argv[0] looked up on PATH) in `directory`, with standard
// input from /dev/null. Standard output is captured, or written to
// `stdoutPath` when one is given.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& directory,
                         const std::string& stdoutPath = "");

#endif  // FWVER_TESTING_PROCESS_H_
