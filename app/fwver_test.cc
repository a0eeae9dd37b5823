// The run of the tool on test doubles of the platform.
#include "app/fwver.h"

#include <gtest/gtest.h>

#include <sstream>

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
    maxVersionWidth = 0;
    disk_.addFile("a.srec", srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n");
    disk_.addFile("b.sbin", sbinImage({sbinRecord(0x86008, {30, 40, 10, 20})}));
  }

  int run(const std::vector<std::string>& args) {
    Platform platform{startUp_, disk_, out_};
    return runFwver(args, platform);
  }

  FakeStartUp startUp_;
  MemoryDisk disk_;
  std::ostringstream out_;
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
