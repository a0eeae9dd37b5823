// Runs the built fwver under the limits that containers, CI runners and
// small machines set (memory, open files, stack, threads) and checks that
// its output and exit code are those of a run on one thread without them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"
#include "testing/scratch_dir.h"

namespace {

constexpr unsigned long long kMiB = 1024 * 1024;

// An S-record image of about `mib` MiB whose version line comes last.
std::string largeSrec(size_t mib) {
  const std::string line = srecLine(2, 0x10000, filled(32, 0x5A));
  std::string image;
  image.reserve(mib * kMiB + 64);
  while (image.size() < mib * kMiB) image += line;
  return image + srecLine(2, 0x82000, {3, 4, 1, 2});
}

// Large images (one file, named four times over) among many small ones of
// both kinds, some without a version.
void writeImages(const ScratchDir& dir) {
  dir.write("large0.srec", largeSrec(9));
  for (int i = 1; i < 4; ++i) {
    ASSERT_EQ(link((dir / "large0.srec").c_str(), (dir / ("large" + std::to_string(i) + ".srec")).c_str()), 0);
  }
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    dir.write("s" + n + ".srec", srecLine(2, 0x86000, concat(filled(16, 0), {static_cast<uint8_t>(i), 1, 2, 3})));
    dir.write("b" + n + ".sbin", sbinImage({sbinRecord(0x82000, {4, 3, 2, static_cast<uint8_t>(i)})}));
  }
  dir.write("none.sbin", sbinImage({sbinRecord(0x1000, {1, 2, 3, 4})}));
}

struct LimitCase {
  const char* name;
  unsigned threads;
  std::vector<ProcessOptions::Limit> limits;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class LimitsE2ETest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitsE2ETest, GiveTheOutputOfOneThread) {
#if defined(FWVER_SANITIZED)
  // The sanitizers reserve address space far beyond any of these limits,
  // their stack frames far outgrow these stacks, and they open pipes of
  // their own to look at memory, which no file handle is left for.
  if (!GetParam().limits.empty()) GTEST_SKIP() << "these limits under a sanitizer";
#endif
  ScratchDir dir;
  writeImages(dir);
  const std::vector<std::string> args = {"--check", "--json", "*.srec", "*.sbin"};
  ProcessOptions alone;
  alone.environment = {"FWVER_THREADS=1"};
  const ProcessResult expected = runProgramUnderTest(args, dir.path(), alone);
  ASSERT_EQ(expected.exitCode, 1) << expected.err;  // none.sbin has no version
  ProcessOptions limited;
  limited.environment = {"FWVER_THREADS=" + std::to_string(GetParam().threads)};
  limited.limits = GetParam().limits;
  for (int run = 0; run < 3; ++run) {
    const ProcessResult result = runProgramUnderTest(args, dir.path(), limited);
    ASSERT_EQ(result.signal, 0) << "run " << run;
    EXPECT_EQ(result.err, expected.err) << "run " << run;
    EXPECT_EQ(result.exitCode, expected.exitCode) << "run " << run << ": " << result.err;
    EXPECT_EQ(result.out, expected.out) << "run " << run;
  }
}

// The limits are POSIX's: the Windows suite's listing leaves these out.
INSTANTIATE_TEST_SUITE_P(
    PosixCases, LimitsE2ETest,
    ::testing::Values(
        LimitCase{"Memory48MiB", 16, {{RLIMIT_AS, 48 * kMiB}}},
        LimitCase{"Memory96MiB", 16, {{RLIMIT_AS, 96 * kMiB}}},
        LimitCase{"Memory160MiB", 16, {{RLIMIT_AS, 160 * kMiB}}},
        LimitCase{"Memory64MiBEightThreads", 8, {{RLIMIT_AS, 64 * kMiB}}},
        LimitCase{"Memory80MiBSixThreads", 6, {{RLIMIT_AS, 80 * kMiB}}},
        LimitCase{"TwelveOpenFiles", 16, {{RLIMIT_NOFILE, 12}}},
        LimitCase{"Stack40KiBTwoThreads", 2, {{RLIMIT_STACK, 40 * 1024}}},
        LimitCase{"Stack40KiBEightThreads", 8, {{RLIMIT_STACK, 40 * 1024}}},
        // A stack limit larger than the address space left: the workers
        // start on stacks of their own size (the fault suite's
        // thread_start fails their starts).
        LimitCase{"NoThreadStarts", 16, {{RLIMIT_STACK, 512 * kMiB}, {RLIMIT_AS, 256 * kMiB}}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
