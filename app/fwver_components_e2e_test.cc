// Runs the built fwver on a merged image, a bootloader's MCUboot image at
// 0x0 and an application's, as imgtool signed it, at 0x10000, each read as
// a named location: one report line, -v note and JSON component for each.
// Compares the exact bytes of standard output and error and the exit
// code. FWVER_EXE names the program; a Windows build runs under wine, with
// "\r\n" line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"
#include "testing/run_cases.h"
#include "testing/scratch_dir.h"
#include "testing/source_file.h"

namespace {

std::string testData(const std::string& name) { return sourceFile("app/testdata/" + name); }

// A bootloader's MCUboot image header at 0x0, version 1.0.3+0, in Intel
// HEX records of 16 bytes, without an end record.
std::string bootHex() {
  const Bytes header = {0x3D, 0xB8, 0xF3, 0x96, 0, 0, 0, 0, 0x20, 0, 0, 0, 0x40, 0, 0, 0,
                        0,    0,    0,    0,    1, 0, 3, 0, 0,    0, 0, 0, 0,    0, 0, 0};
  return ihexLine(0, 0x0000, Bytes(header.begin(), header.begin() + 16)) + "\n" +
         ihexLine(0, 0x0010, Bytes(header.begin() + 16, header.end())) + "\n";
}

const std::vector<std::string> kNamed = {"--by-address", "--location", "boot=0x0+20:mcuboot",
                                         "--location", "app=0x10000+20:mcuboot"};

std::vector<std::string> named(std::vector<std::string> more) {
  std::vector<std::string> args = kNamed;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ComponentsE2ETest, EachNamedLocationIsAComponent) {
  ScratchDir dir;
  dir.write("merged.hex", bootHex() + testData("mcuboot-ec256.hex"));
  dir.write("app.bin", sourceFile("image/headers/testdata/app-ec256.bin"));
  const std::string kUsage = " (fwver --help lists the options)\n";
  expectRunCases({
      {"Report", named({"merged.hex"}),
       "\nVersion: 1.0.3+0 - merged.hex [boot]\nVersion: 1.4.2+7 - merged.hex [app]\n", "", 0},
      {"Json", named({"--json", "merged.hex"}),
       "{\"name\":\"merged.hex\",\"kind\":\"ihex\",\"outcome\":\"version\",\"components\":["
       "{\"name\":\"boot\",\"layout\":\"mcuboot\",\"address\":\"0x0\",\"outcome\":\"version\","
       "\"version\":\"1.0.3+0\",\"numbers\":[1,0,3,0],\"line\":2},"
       "{\"name\":\"app\",\"layout\":\"mcuboot\",\"address\":\"0x10000\",\"outcome\":\"version\","
       "\"version\":\"1.4.2+7\",\"numbers\":[1,4,2,7],\"line\":5}]}\n",
       "", 0},
      {"ExpectEach", named({"--expect", "boot=1.0.3+0", "--expect", "app=v1.4.*", "merged.hex"}),
       "\nVersion: 1.0.3+0 - merged.hex [boot]\nVersion: 1.4.2+7 - merged.hex [app]\n", "", 0},
      {"ExpectOneDiffers",
       named({"-v", "--expect", "boot=1.0.3+0", "--expect", "app=1.4.2+8", "merged.hex"}),
       "\nVersion: 1.0.3+0 - merged.hex [boot]\nVersion: 1.4.2+7 - merged.hex [app]\n",
       "fwver: version locations: boot=0x0+20:mcuboot, app=0x10000+20:mcuboot\n"
       "merged.hex [app]: version 1.4.2+7, expected 1.4.2+8\n",
       1},
      {"ExpectComparisons",
       named({"--expect", "boot=1.0.3+0", "--expect", "app=>=1.4", "merged.hex"}),
       "\nVersion: 1.0.3+0 - merged.hex [boot]\nVersion: 1.4.2+7 - merged.hex [app]\n", "", 0},
      {"ExpectComparisonFails",
       named({"--expect", "boot=<1.0", "--expect", "app=>=1.4", "merged.hex"}),
       "\nVersion: 1.0.3+0 - merged.hex [boot]\nVersion: 1.4.2+7 - merged.hex [app]\n", "", 1},
      {"PlainExpectAppliesToEach", named({"--expect", "v1.4.*", "merged.hex"}),
       "\nVersion: 1.0.3+0 - merged.hex [boot]\nVersion: 1.4.2+7 - merged.hex [app]\n", "", 1},
      {"AComponentWithoutAVersion",
       {"--check", "-v", "--by-address", "--location", "app=0x10000+20:mcuboot", "--location",
        "other=0x40000+20:mcuboot", "merged.hex"},
       "\nVersion: 1.4.2+7 - merged.hex [app]\n",
       "fwver: version locations: app=0x10000+20:mcuboot, other=0x40000+20:mcuboot\n"
       "merged.hex [other]: read by address, no version field gives a version: no record "
       "holds 0x40014-0x4001B\n",
       1},
      // Without names, as ever: the first location that gives a version.
      {"UnnamedAsEver", {"--location", "20:mcuboot", "app.bin"},
       "\nVersion: 1.4.2+7 - app.bin\n", "", 0},
      {"NamedAndUnnamed", {"--location", "app=0x10000", "--location", "0x0", "app.bin"}, "",
       "fwver: --location 0x0: either every --location is named or none is" + kUsage, 2},
      {"ANameTwice", {"--location", "app=0x10000", "--location", "app=0x0", "app.bin"}, "",
       "fwver: --location app is given twice" + kUsage, 2},
      {"ExpectOfNoName", named({"--expect", "radio=1.2.3+4", "merged.hex"}), "",
       "fwver: --expect radio=1.2.3+4: no --location is named 'radio'" + kUsage, 2},
  }, dir.path());
}

}  // namespace
