// Runs a program as a child process, for the end-to-end tests and the
// benchmarks.
#ifndef FWVER_TESTING_PROCESS_H_
#define FWVER_TESTING_PROCESS_H_

#include <optional>
#include <string>
#include <vector>

// What a finished process wrote and returned.
struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when it did not exit normally
  int signal = 0;     // the signal that ended it, 0 when it exited
  long maxResidentKiB = 0;  // the most memory it held at once
};

// How `result` ended and what it wrote on standard error, for the message
// of a failed check: "exit code 1; standard error:" and the text.
std::string endOf(const ProcessResult& result);

// How to start the child, beyond its arguments and directory.
struct ProcessOptions {
  std::string stdinPath;          // standard input comes from this file,
  long stdinOffset = 0;           // from this offset of it on
  // Else standard input is a pipe that a process of its own writes these
  // bytes into and then closes; none: /dev/null.
  std::optional<std::string> stdinPipe;
  std::string stdoutPath;         // standard output goes here, not captured
  std::string stderrPath;         // standard error goes here, not captured
  bool stdoutClosedPipe = false;  // standard output is a pipe nobody reads
  bool ignoreSigpipe = false;     // SIGPIPE ignored; else at its default
  std::vector<std::string> environment;  // "NAME=value", added or replaced
  // Limits set in the child, soft and hard, before it runs the program.
  struct Limit {
    int resource;  // RLIMIT_AS, RLIMIT_NOFILE, ...
    unsigned long long value;
  };
  std::vector<Limit> limits;
};

// Runs `argv` (argv[0] looked up on PATH) in `directory`, with standard
// input from /dev/null. Standard output is captured, or written to
// `stdoutPath` when one is given.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& directory,
                         const std::string& stdoutPath = "");

// The same, started as `options` say.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& directory,
                         const ProcessOptions& options);

// Runs `argv` (argv[0] looked up on PATH) in `directory` with `settings`
// ("NAME=value") added to the environment and every standard stream on
// /dev/null, started with posix_spawn: no copy of this process is made, so
// what a benchmark times is the program's own start and run. Its exit
// code, or -1 when it did not start or exit normally.
int runQuietly(const std::vector<std::string>& argv, const std::string& directory,
               const std::vector<std::string>& settings);

#endif  // FWVER_TESTING_PROCESS_H_
