// Tables of runs of the program under test: the arguments of each, and the
// exact standard output and error ("\n" line ends, as the platform writes
// them) and exit code it must give.
#ifndef FWVER_TESTING_RUN_CASES_H_
#define FWVER_TESTING_RUN_CASES_H_

#include <string>
#include <vector>

struct RunCase {
  const char* label;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exitCode;
};

// Runs each case in `directory` and checks what it gave.
void expectRunCases(const std::vector<RunCase>& cases, const std::string& directory);

#endif  // FWVER_TESTING_RUN_CASES_H_
