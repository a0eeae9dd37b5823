#include "testing/program_under_test.h"

#include <cstdlib>
#include <iostream>

namespace {

// How often a run under wine is made again when wine itself failed to
// start the program.
constexpr int kWineAttempts = 3;

bool startsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Whether `result` is a run in which wine itself failed to start the
// program, which so never ran: exit code 1, nothing on standard output, and
// on standard error only wine's own messages, such as "err:virtual:
// virtual_alloc_first_teb wine: failed to map the shared user data:
// c0000018" when the address space that a Windows process needs happens to
// be taken. fwver writes no line that starts as these do.
bool wineFailedToStart(const ProcessResult& result) {
  if (result.exitCode != 1 || !result.out.empty() || result.err.empty()) return false;
  for (size_t at = 0; at < result.err.size();) {
    if (!startsWith(result.err, at, "err:virtual:") && !startsWith(result.err, at, "wine: ") &&
        !startsWith(result.err, at, "wine client error:")) {
      return false;
    }
    const size_t end = result.err.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return true;
}

}  // namespace

std::string programUnderTest() {
  const char* exe = std::getenv("FWVER_EXE");
  return exe != nullptr ? exe : "fwver";
}

bool targetIsWindows() {
  const std::string exe = programUnderTest();
  return exe.size() >= 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0;
}

std::string withPlatformLineEnds(const std::string& text) {
  if (!targetIsWindows()) return text;
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

ProcessResult runProgramUnderTest(const std::vector<std::string>& args,
                                  const std::string& directory, const ProcessOptions& options) {
  std::vector<std::string> argv;
  if (!targetIsWindows()) {
    argv.push_back(programUnderTest());
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, directory, options);
  }
  // Wine's notes stay off standard error, but for its errors in setting up
  // a process's memory, which tell that it failed to start the program.
  ProcessOptions withWine = options;
  withWine.environment.push_back("WINEDEBUG=-all,err+virtual");
  argv = {"wine", programUnderTest()};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult result = runProcess(argv, directory, withWine);
  for (int attempt = 1; attempt < kWineAttempts && wineFailedToStart(result); ++attempt) {
    std::cout << "wine failed to start " << programUnderTest() << ", run again: " << result.err;
    result = runProcess(argv, directory, withWine);
  }
  return result;
}
