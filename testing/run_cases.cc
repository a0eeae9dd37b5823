#include "testing/run_cases.h"

#include <gtest/gtest.h>

#include "testing/process.h"
#include "testing/program_under_test.h"

void expectRunCases(const std::vector<RunCase>& cases, const std::string& directory) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    const ProcessResult result = runProgramUnderTest(c.args, directory);
    EXPECT_EQ(result.out, withPlatformLineEnds(c.out));
    EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}
