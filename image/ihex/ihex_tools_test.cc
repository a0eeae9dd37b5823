// Intel HEX files written by real third-party writers, GNU objcopy and
// srec_cat, read back: a version at each location.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/ihex/ihex_image.h"
#include "platform/disk.h"
#include "testing/process.h"
#include "testing/scratch_dir.h"
#include "version/version_locations.h"

namespace {

namespace fs = std::filesystem;

class IhexToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (runProcess({"objcopy", "--version"}, "/").exitCode != 0 ||
        runProcess({"srec_cat", "-VERSion"}, "/").exitCode != 0) {
      GTEST_SKIP() << "objcopy (binutils) or srec_cat (srecord) is not installed";
    }
  }

  // The version that fwver reads in what `argv` writes as `hex`, or "none".
  std::string versionOf(const std::vector<std::string>& argv, const std::string& hex) {
    EXPECT_EQ(runProcess(argv, dir_).exitCode, 0) << argv[0];
    const std::unique_ptr<Disk> disk = makeRealDisk();
    const ImageRead read = readIhexImage(dir_ + "/" + hex, *disk, Detail::kVersion);
    return read.version.valid ? read.version.versionText() : "none";
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(IhexToolsTest, ReadsTheVersionAtEveryLocation) {
  for (const VersionLocation& location : versionLocations) {
    // Version 1.2.3.4 where the location keeps it, with filler around it.
    std::string bytes(location.versionOffset, '\x55');
    bytes += std::string("\x03\x04\x01\x02", 4) + std::string(12, '\x66');
    std::ofstream(dir_ + "/image.bin", std::ios::binary) << bytes;
    const std::string at = std::to_string(location.targetAddress);
    SCOPED_TRACE(addressText(location.targetAddress));
    // objcopy writes records of 16 data bytes, too few at 0x86000; the one
    // after the first starts at 0x86010, no location.
    EXPECT_EQ(versionOf({"objcopy", "-I", "binary", "-O", "ihex", "--change-addresses=" + at,
                         "image.bin", "o.hex"},
                        "o.hex"),
              location.minimumDataLength > 16 ? "none" : "1.2.3.4");
    for (const char* blockSize : {"16", "32", "64"}) {
      EXPECT_EQ(versionOf({"srec_cat", "image.bin", "-binary", "-offset", at, "-o", "s.hex",
                           "-intel", "-Output_Block_Size", blockSize},
                          "s.hex"),
                location.minimumDataLength > 16 && std::string(blockSize) == "16" ? "none"
                                                                                  : "1.2.3.4")
          << blockSize;
    }
  }
}

}  // namespace
