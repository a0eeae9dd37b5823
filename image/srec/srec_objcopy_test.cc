// S-record files written by a real third-party writer, GNU objcopy, read
// back: a version at each location, S2 and S3 lines, several line lengths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "image/srec/srec_image.h"
#include "platform/disk.h"
#include "testing/process.h"
#include "testing/scratch_dir.h"
#include "version/version_locations.h"

namespace {

namespace fs = std::filesystem;

class ObjcopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (runProcess({"objcopy", "--version"}, "/").exitCode != 0) {
      GTEST_SKIP() << "objcopy (binutils) is not installed";
    }
  }

  // Writes `bytes` as a binary that objcopy turns into `srec`, loaded at
  // `address`.
  void objcopy(const std::string& bytes, uint32_t address, int lineLength,
               bool forceS3, const std::string& srec) {
    std::ofstream(dir_ + "/image.bin", std::ios::binary) << bytes;
    std::vector<std::string> argv = {
        "objcopy", "-I", "binary", "-O", "srec",
        "--change-addresses=" + std::to_string(address),
        "--srec-len=" + std::to_string(lineLength)};
    if (forceS3) argv.push_back("--srec-forceS3");
    argv.insert(argv.end(), {"image.bin", srec});
    ASSERT_EQ(runProcess(argv, dir_).exitCode, 0);
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(ObjcopyTest, ReadsTheVersionAtEveryLocation) {
  const std::unique_ptr<Disk> disk = makeRealDisk();
  for (const VersionLocation& location : versionLocations) {
    // Version 1.2.3.4 where the location keeps it, with filler around it.
    std::string bytes(location.versionOffset, '\x55');
    bytes += std::string("\x03\x04\x01\x02", 4) + std::string(12, '\x66');
    for (int lineLength : {8, 16, 20, 32, 64}) {
      for (bool forceS3 : {false, true}) {
        const std::string srec = "v" + std::to_string(location.targetAddress) + "-" +
                                 std::to_string(lineLength) + (forceS3 ? "-s3" : "-s2") +
                                 ".srec";
        SCOPED_TRACE(srec);
        objcopy(bytes, location.targetAddress, lineLength, forceS3, srec);
        const std::string path = dir_ + "/" + srec;
        const ImageRead read = readSrecImage(path, *disk, Detail::kVersion);
        const VersionClass& version = read.version;
        EXPECT_TRUE(read.result == ReadResult::kVersion || read.result == ReadResult::kNoVersion);
        // 0x86000 needs 20 data bytes in its line. With shorter lines it
        // is passed over, and with lines of 8 bytes the next line starts at
        // 0x86008, another location, whose filler is then the version.
        std::string expected = "1.2.3.4";
        if (lineLength < static_cast<int>(location.minimumDataLength)) {
          expected = lineLength == 8 ? "85.85.85.85" : "none";
        }
        EXPECT_EQ(version.valid ? version.reportLine(7) : "none",
                  expected == "none" ? expected : "Version: " + expected + " - " + path);
      }
    }
  }
}

}  // namespace
