// The run of the tool on test doubles of the platform.
#include "app/fwver.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/options.h"
#include "platform/memory_disk.h"
#include "platform/platform.h"
#include "testing/image_builder.h"
#include "version/version_class.h"

namespace {

// A start-up that fails at the step it is told to.
class FakeStartUp : public StartUp {
 public:
  bool moduleHandle = true;
  bool framework = true;
  bool takeModuleHandle() override { return moduleHandle; }
  bool startFramework() override { return framework; }
};

class RunFwverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.addFile("a.srec", srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n");
    disk_.addFile("b.sbin", sbinImage({sbinRecord(0x86008, {30, 40, 10, 20})}));
  }

  int run(const std::vector<std::string>& args) {
    Platform platform{startUp_, disk_, out_, err_};
    return runFwver(args, platform);
  }

  FakeStartUp startUp_;
  MemoryDisk disk_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RunFwverTest, NoModuleHandleWritesOnlyTheFatalMessage) {
  startUp_.moduleHandle = false;
  EXPECT_EQ(run({"fwver"}), 1);
  EXPECT_EQ(out_.str(), "Fatal Error: GetModuleHandle failed\n");
}

TEST_F(RunFwverTest, FailedFrameworkStartExaminesNoFile) {
  startUp_.framework = false;
  EXPECT_EQ(run({"fwver", "a.srec"}), 1);
  EXPECT_EQ(out_.str(), "Fatal Error: MFC initialization failed\n");
}

TEST_F(RunFwverTest, WithoutArgumentsReportsSrecFilesBeforeSbinFiles) {
  disk_.addFile("0.sbin", sbinImage({sbinRecord(0x82000, {0, 0, 0, 0})}));
  EXPECT_EQ(run({"fwver"}), 0);
  EXPECT_EQ(out_.str(),
            "\nVersion: 1.2.3.4     - a.srec\n"
            "Version: 0.0.0.0     - 0.sbin\n"
            "Version: 10.20.30.40 - b.sbin\n");
}

TEST_F(RunFwverTest, ArgumentsAreDispatchedByExtensionInTheirOrder) {
  disk_.addFile("notes.txt", "");
  EXPECT_EQ(run({"fwver", "b.sbin", "notes.txt", "a.srec", "b.sbin"}), 0);
  EXPECT_EQ(out_.str(),
            "Invalid Command Line - unknown file type\n"
            "Version: 10.20.30.40 - b.sbin\n"
            "Version: 1.2.3.4     - a.srec\n"
            "Version: 10.20.30.40 - b.sbin\n");
}

TEST_F(RunFwverTest, CheckTellsWhatTheRunCameTo) {
  disk_.addFile("blank.sbin", sbinImage({sbinRecord(0x1000, {1, 2, 3, 4})}));
  disk_.addFile("notes.txt", "");
  disk_.addDirectory("dir.srec");
  disk_.addFailingFile("bad.srec", "S00600004844521B\n", 3);
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--check", "a.srec", "b.sbin"}, 0},
      {{"--check"}, 2},  // dir.srec cannot be opened
      {{"--check", "*.sbin"}, 1},
      {{"--check", "a.srec", "blank.sbin"}, 1},
      {{"--check", "a.srec", "missing.srec"}, 2},
      {{"--check", "a.srec", "notes.txt"}, 2},
      {{"--check", "dir.srec"}, 2},
      {{"--check", "bad.srec"}, 2},
      {{"--check", "--json", "blank.sbin"}, 1},
      {{"a.srec", "missing.srec", "blank.sbin"}, 0},  // without --check: 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), c.exitCode);
  }
}

TEST_F(RunFwverTest, TheBuiltInPatternsCountAsOne) {
  MemoryDisk onlySbin;
  onlySbin.addFile("b.sbin", sbinImage({sbinRecord(0x86008, {30, 40, 10, 20})}));
  Platform platform{startUp_, onlySbin, out_, err_};
  EXPECT_EQ(runFwver({"fwver", "--check", "--json"}, platform), 0);
  EXPECT_EQ(out_.str().find("no_match"), std::string::npos);

  MemoryDisk empty;
  Platform none{startUp_, empty, out_, err_};
  out_.str("");
  EXPECT_EQ(runFwver({"fwver", "--check", "--json"}, none), 2);
  EXPECT_EQ(out_.str(),
            "{\"name\":\"*.srec\",\"kind\":null,\"outcome\":\"no_match\",\"reason\":\"nothing matches\"}\n"
            "{\"name\":\"*.sbin\",\"kind\":null,\"outcome\":\"no_match\",\"reason\":\"nothing matches\"}\n");
}

TEST_F(RunFwverTest, VerboseExplainsOnStandardErrorAndLeavesTheReport) {
  disk_.addFile("blank.sbin", sbinImage({sbinRecord(0x1000, {1, 2, 3, 4})}));
  disk_.addFile("notes.txt", "");
  EXPECT_EQ(run({"fwver", "-v", "a.srec", "blank.sbin", "notes.txt", "gone.srec"}), 0);
  EXPECT_EQ(out_.str(),
            "Invalid Command Line - unknown file type\nVersion: 1.2.3.4 - a.srec\n");
  EXPECT_EQ(err_.str(),
            "blank.sbin: no record starts at a version location (0x82000, 0x86000, "
            "0x86008, 0x108010, 0x3D8010, 0x3DC010)\n"
            "notes.txt: unknown file type: only .srec, .sbin, .hex, .ihex, .ihx, .elf and .axf files are read\n"
            "gone.srec: no such file\n");
}

TEST_F(RunFwverTest, AnUnknownOptionStopsTheRunUnlessItNamesAnEntry) {
  disk_.addFile("-x.srec", srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n");
  EXPECT_EQ(run({"fwver", "a.srec", "-x"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "fwver: unknown option '-x' (fwver --help lists the options)\n");
  err_.str("");
  EXPECT_EQ(run({"fwver", "-x.srec", "--", "-y"}), 0);
  EXPECT_EQ(out_.str(), "\nVersion: 1.2.3.4 - -x.srec\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(RunFwverTest, HelpAndVersionExamineNothing) {
  EXPECT_EQ(run({"fwver", "a.srec", "--version"}), 0);
  EXPECT_EQ(out_.str(), std::string("fwver ") + fwverVersion() + "\n");
  out_.str("");
  EXPECT_EQ(run({"fwver", "-h", "a.srec"}), 0);
  EXPECT_EQ(out_.str(), usageText());
}

TEST_F(RunFwverTest, AFailedListingIsToldAtOnceAndWhatItReadIsExamined) {
  // The memory disk lists backwards: b.sbin is read, a.srec is lost.
  disk_.failListing("", 1, "input/output error");
  EXPECT_EQ(run({"fwver"}), 0);
  EXPECT_EQ(out_.str(),
            "Unable to search *.srec\n"
            "Unable to search *.sbin\n"
            "\nVersion: 10.20.30.40 - b.sbin\n");
}

TEST_F(RunFwverTest, AFailedListingOfAPatternComesBeforeItsMatches) {
  disk_.addUnreadable("sub/x.srec");
  disk_.addFile("sub/a.srec", "");
  disk_.failListing("sub/", 1, "input/output error");
  EXPECT_EQ(run({"fwver", "sub/*", "a.srec", "nodir/*"}), 0);
  EXPECT_EQ(out_.str(),
            "Unable to search sub/*\n"
            "Unable to open sub/x.srec\n"
            "\nVersion: 1.2.3.4 - a.srec\n");
}

}  // namespace
