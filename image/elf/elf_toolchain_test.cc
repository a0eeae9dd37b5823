// ELF images that the real toolchain of the field writes, read back: the
// Cortex-M assembler and linker of binutils place a version section at each
// location, in flash or in RAM loaded (AT) at the location, little- and
// big-endian, with and without section headers; each image and its
// conversions by objcopy give the same version wherever the format can
// carry it, and say why where it cannot. Also the host's own 64-bit ELF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/image_formats.h"
#include "image/elf/elf_image.h"
#include "image/missed_version.h"
#include "platform/disk.h"
#include "testing/process.h"
#include "version/version_locations.h"

namespace {

namespace fs = std::filesystem;

// A conversion of a build's ELF file by objcopy, and the most data bytes
// that one record of it carries (0: any number).
struct Conversion {
  const char* extension;
  std::vector<std::string> arguments;
  uint64_t mostDataBytes;
};

const Conversion kConversions[] = {
    {".srec", {"-O", "srec", "--srec-len=32"}, 32},
    {".hex", {"-O", "ihex"}, 16},
};

// How one build places the version section.
struct Build {
  uint32_t location;
  bool inRam;  // its VMA in RAM, loaded (AT) at the location
  bool bigEndian;
};

// The version 1.2.3.4 where `location` keeps it, with filler around it.
std::string versionSource(const VersionLocation& location) {
  return "  .syntax unified\n  .thumb\n  .text\n  .global _start\n  .thumb_func\n"
         "_start:\n  b _start\n"
         "  .section .fw_version,\"a\"\n  .space " +
         std::to_string(location.versionOffset) +
         ", 0x55\n  .byte 3, 4, 1, 2\n  .space 12, 0x66\n";
}

// Code in flash at 0x80000 and the version section at the build's place.
std::string linkerScript(const Build& build) {
  const std::string at = addressText(build.location);
  const std::string version =
      build.inRam ? "  .fw_version : AT(" + at + ") { KEEP(*(.fw_version)) } > RAM\n"
                  : "  .fw_version " + at + " : { KEEP(*(.fw_version)) } > FLASH\n";
  return "MEMORY {\n  FLASH (rx) : ORIGIN = 0x80000, LENGTH = 4M\n"
         "  RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 64K\n}\n"
         "SECTIONS {\n  .text 0x80000 : { *(.text*) } > FLASH\n" +
         version + "}\n";
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ElfToolchainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"arm-none-eabi-as", "arm-none-eabi-ld", "arm-none-eabi-objcopy"}) {
      if (runProcess({tool, "--version"}, "/").exitCode != 0) {
        GTEST_SKIP() << tool << " (binutils-arm-none-eabi) is not installed";
      }
    }
    char name[] = "/tmp/fwver-elf-XXXXXX";
    dir_ = mkdtemp(name);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs `argv` in the scratch directory; it must succeed.
  void run(const std::vector<std::string>& argv) {
    const ProcessResult result = runProcess(argv, dir_);
    ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
  }

  // Assembles and links `build` into `name`.
  void link(const Build& build, const VersionLocation& location, const std::string& name) {
    std::ofstream(dir_ + "/version.s") << versionSource(location);
    std::ofstream(dir_ + "/link.ld") << linkerScript(build);
    const std::string endian = build.bigEndian ? "-EB" : "-EL";
    run({"arm-none-eabi-as", endian, "-mcpu=cortex-m4", "version.s", "-o", "version.o"});
    run({"arm-none-eabi-ld", endian, "-T", "link.ld", "version.o", "-o", name});
  }

  // Writes `elf` without its section headers: with objcopy where it can
  // strip them, else as it leaves the file, the header's fields cleared.
  void stripSectionHeaders(const std::string& elf, const std::string& stripped) {
    const ProcessResult help = runProcess({"arm-none-eabi-objcopy", "--help"}, dir_);
    if (help.out.find("--strip-section-headers") != std::string::npos) {
      run({"arm-none-eabi-objcopy", "--strip-section-headers", elf, stripped});
      return;
    }
    std::string bytes = readAll(dir_ + "/" + elf);
    bytes.replace(32, 4, 4, '\0');  // e_shoff of a 32-bit file
    bytes.replace(48, 4, 4, '\0');  // e_shnum, e_shstrndx
    std::ofstream(dir_ + "/" + stripped, std::ios::binary) << bytes;
  }

  // What fwver reads in `name`, by its extension; explained.
  ImageRead read(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    return formatForName(name)->read(path, *disk_, Detail::kExplained);
  }

  std::string dir_;
  std::unique_ptr<Disk> disk_ = makeRealDisk();
};

std::string versionOf(const ImageRead& read) {
  return read.version.valid ? read.version.versionText() : "none";
}

TEST_F(ElfToolchainTest, TheElfAndItsConversionsGiveOneVersion) {
  std::vector<Build> builds;
  for (const VersionLocation& location : versionLocations) {
    builds.push_back({location.targetAddress, false, false});
    builds.push_back({location.targetAddress, true, false});
  }
  builds.push_back({0x82000, false, true});
  builds.push_back({0x86000, true, true});
  for (const Build& build : builds) {
    const VersionLocation& location = *findVersionLocation(builtInLocations(), build.location);
    const std::string name = addressText(build.location) + (build.inRam ? "-ram" : "-flash") +
                             (build.bigEndian ? "-be" : "-le");
    SCOPED_TRACE(name);
    link(build, location, name + ".elf");
    stripSectionHeaders(name + ".elf", name + "-stripped.axf");

    const ImageRead elf = read(name + ".elf");
    EXPECT_EQ(versionOf(elf), "1.2.3.4");
    EXPECT_EQ(elf.address, build.location);
    EXPECT_EQ(elf.section, ".fw_version");
    const ImageRead stripped = read(name + "-stripped.axf");
    EXPECT_EQ(versionOf(stripped), "1.2.3.4");
    EXPECT_EQ(stripped.address, build.location);
    EXPECT_EQ(stripped.section, "");
    EXPECT_EQ(stripped.position->value, elf.position->value);

    for (const Conversion& conversion : kConversions) {
      SCOPED_TRACE(conversion.extension);
      const std::string converted = name + conversion.extension;
      std::vector<std::string> argv = {"arm-none-eabi-objcopy"};
      argv.insert(argv.end(), conversion.arguments.begin(), conversion.arguments.end());
      argv.insert(argv.end(), {name + ".elf", converted});
      run(argv);
      const ImageRead image = read(converted);
      const bool carries = conversion.mostDataBytes == 0 ||
                           requiredDataLength(location) <= conversion.mostDataBytes;
      EXPECT_EQ(versionOf(image), carries ? versionOf(elf) : "none");
      if (!carries) {
        EXPECT_NE(noVersionReason(image.missed, builtInLocations()), "");
      }
    }
  }
}

// The host's own toolchain, where there is one: a 64-bit ELF file with the
// version section at 0x82000, and this test's own program, which has none.
TEST_F(ElfToolchainTest, ReadsTheHostsOwnElfFiles) {
  if (runProcess({"as", "--version"}, "/").exitCode != 0 ||
      runProcess({"ld", "--version"}, "/").exitCode != 0) {
    GTEST_SKIP() << "the host has no assembler and linker";
  }
  std::ofstream(dir_ + "/host.s") << "  .section .fw_version,\"a\"\n  .byte 3, 4, 1, 2\n"
                                     "  .text\n  .globl _start\n_start:\n  nop\n";
  run({"as", "host.s", "-o", "host.o"});
  run({"ld", "-Ttext=0x400000", "--section-start=.fw_version=0x82000", "host.o", "-o",
       "host.elf"});
  run({"objcopy", "-O", "srec", "--srec-len=32", "host.elf", "host.srec"});
  const ImageRead host = read("host.elf");
  EXPECT_EQ(versionOf(host), "1.2.3.4");
  EXPECT_EQ(host.section, ".fw_version");
  EXPECT_EQ(versionOf(read("host.srec")), "1.2.3.4");

  // A large linked program: its tables read without a fault, whatever it holds.
  std::unique_ptr<File> self = disk_->openForRead("/proc/self/exe");
  ASSERT_NE(self, nullptr);
  const ImageRead program = readElfFile(*self, "self", Detail::kExplained);
  ASSERT_TRUE(program.result == ReadResult::kNoVersion || program.result == ReadResult::kVersion);
  EXPECT_FALSE(program.missed.notElf);
  EXPECT_EQ(program.missed.damagedElf, "");
}

}  // namespace
