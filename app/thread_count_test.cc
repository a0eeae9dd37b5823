// FWVER_THREADS: a number from 1 to 1024 sets the run's threads (at most
// 16); anything else is told in one line, and the processors decide.
#include "app/thread_count.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ThreadSettingTest, TakesANumberFrom1To1024AndWarnsOfAnythingElse) {
  const struct {
    const char* setting;
    unsigned threads;  // on 6 processors
    const char* warning;
  } cases[] = {
      {nullptr, 6, ""},
      {"1", 1, ""},
      {"007", 7, ""},
      {"16", 16, ""},
      {"100", 16, ""},
      {"1024", 16, ""},
      {"1025", 6, "fwver: FWVER_THREADS=1025 is not a number from 1 to 1024; using 6 threads"},
      {"0", 6, "fwver: FWVER_THREADS=0 is not a number from 1 to 1024; using 6 threads"},
      {"abc", 6, "fwver: FWVER_THREADS=abc is not a number from 1 to 1024; using 6 threads"},
      {"3x", 6, "fwver: FWVER_THREADS=3x is not a number from 1 to 1024; using 6 threads"},
      {" 4", 6, "fwver: FWVER_THREADS= 4 is not a number from 1 to 1024; using 6 threads"},
      {"-2", 6, "fwver: FWVER_THREADS=-2 is not a number from 1 to 1024; using 6 threads"},
      {"", 6, "fwver: FWVER_THREADS= is not a number from 1 to 1024; using 6 threads"},
      {"99999999999999999999", 6,
       "fwver: FWVER_THREADS=99999999999999999999 is not a number from 1 to 1024; using 6 "
       "threads"},
      // One line, whatever the value holds.
      {"2\n\x1b[2J", 6,
       "fwver: FWVER_THREADS=2\\x0A\\x1B[2J is not a number from 1 to 1024; using 6 threads"},
  };
  for (const auto& c : cases) {
    const std::string name = c.setting ? c.setting : "(unset)";
    const unsigned threads = threadCount(c.setting, 6);
    EXPECT_EQ(threads, c.threads) << name;
    EXPECT_EQ(threadSettingWarning(c.setting, threads), c.warning) << name;
  }
  EXPECT_EQ(threadSettingWarning("x", 1),
            "fwver: FWVER_THREADS=x is not a number from 1 to 1024; using 1 thread");
  EXPECT_EQ(threadSettingWarning(std::string(100, 'x').c_str(), 2),
            "fwver: FWVER_THREADS=" + std::string(40, 'x') +
                "... is not a number from 1 to 1024; using 2 threads");
}

}  // namespace
