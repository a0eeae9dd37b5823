#include "testing/program_under_test.h"

#include <cstdlib>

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
  ProcessOptions withWine = options;
  if (targetIsWindows()) {
    withWine.environment.push_back("WINEDEBUG=-all");
    argv.push_back("wine");
  }
  argv.push_back(programUnderTest());
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, directory, withWine);
}
