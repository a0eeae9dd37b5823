// The fwver that an end-to-end suite runs: FWVER_EXE names it (else
// "fwver" on PATH); a Windows build, a name ending in ".exe", runs under
// wine, where each line ends with "\r\n".
#ifndef FWVER_TESTING_PROGRAM_UNDER_TEST_H_
#define FWVER_TESTING_PROGRAM_UNDER_TEST_H_

#include <string>
#include <vector>

#include "testing/process.h"

// The program's path.
std::string programUnderTest();

// Whether it is a Windows build.
bool targetIsWindows();

// `text` with the line ends the program writes: "\r\n" on Windows.
std::string withPlatformLineEnds(const std::string& text);

// Runs the program with `args` in `directory`, under wine when it is a
// Windows build (with wine's own notes kept off standard error), and again
// when wine itself failed to start it, as wine's own message on standard
// error tells.
ProcessResult runProgramUnderTest(const std::vector<std::string>& args,
                                  const std::string& directory,
                                  const ProcessOptions& options = {});

#endif  // FWVER_TESTING_PROGRAM_UNDER_TEST_H_
