// ELF images that the real toolchain of the field writes, read back: the
// Cortex-M assembler and linker of binutils place a version section at each
// location, in flash or in RAM loaded (AT) at the location, little- and
// big-endian, with and without section headers; each image and its
// conversions by objcopy give the same version wherever the format can
// carry it, and say why where it cannot, also when its segments are moved
// or its p_paddr zeroed, and when its sections are not in address order.
// Also the host's own 64-bit ELF.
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

// The builds of these tests: at every location in flash and in RAM, and
// big-endian at two.
std::vector<Build> cortexMBuilds() {
  std::vector<Build> builds;
  for (const VersionLocation& location : versionLocations) {
    builds.push_back({location.targetAddress, false, false});
    builds.push_back({location.targetAddress, true, false});
  }
  builds.push_back({0x82000, false, true});
  builds.push_back({0x86000, true, true});
  return builds;
}

std::string buildName(const Build& build) {
  return addressText(build.location) + (build.inRam ? "-ram" : "-flash") +
         (build.bigEndian ? "-be" : "-le");
}

TEST_F(ElfToolchainTest, TheElfAndItsConversionsGiveOneVersion) {
  for (const Build& build : cortexMBuilds()) {
    const VersionLocation& location = *findVersionLocation(builtInLocations(), build.location);
    const std::string name = buildName(build);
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

// The program headers of a 32-bit ELF file, as a copy changes them.
struct ProgramHeader {
  uint32_t type, offset, virtualAddress, physicalAddress;
};

// `elf` (32-bit) with `change` made to each of its program headers.
std::string withProgramHeaders(std::string elf, void (*change)(ProgramHeader&)) {
  const bool big = elf[5] == 2;
  const auto get = [&](size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      value |= uint32_t{static_cast<uint8_t>(elf[at + i])} << 8 * (big ? width - 1 - i : i);
    }
    return value;
  };
  const auto put = [&](size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) elf[at + i] = static_cast<char>(value >> 8 * (big ? 3 - i : i));
  };
  const uint32_t phoff = get(28, 4), entry = get(42, 2), count = get(44, 2);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = phoff + i * entry;
    ProgramHeader header{get(e, 4), get(e + 4, 4), get(e + 8, 4), get(e + 12, 4)};
    change(header);
    put(e + 4, header.offset);
    put(e + 8, header.virtualAddress);
    put(e + 12, header.physicalAddress);
  }
  return elf;
}

// Copies of a build whose segments a flash tool would place otherwise.
const struct {
  const char* name;
  void (*change)(ProgramHeader&);
} kSegmentChanges[] = {
    {"as built", [](ProgramHeader&) {}},
    // Some linkers write p_paddr 0: binutils then takes the virtual addresses.
    {"p_paddr zeroed", [](ProgramHeader& h) { h.physicalAddress = 0; }},
    // Loaded 16 KiB higher: at 0x86000 for 0x82000, at 0x3DC010 for 0x3D8010.
    {"loaded higher",
     [](ProgramHeader& h) { h.physicalAddress += h.type == 1 ? 0x4000 : 0; }},
    // The sections' addresses no longer in the segments' memory.
    {"virtual addresses moved",
     [](ProgramHeader& h) { h.virtualAddress += h.type == 1 ? 0x100 : 0; }},
    // The sections' bytes no longer in the segments' bytes.
    {"file offsets moved", [](ProgramHeader& h) { h.offset += h.type == 1 ? 4 : 0; }},
};

// fwver reads the version of each build, and of each copy with its
// segments changed, where objcopy's .srec of the same file (32 data bytes
// a line, enough for every location) has it.
TEST_F(ElfToolchainTest, TheElfGivesTheVersionOfObjcopysSrecWhereverItsSegmentsAre) {
  int versions = 0;
  for (const Build& build : cortexMBuilds()) {
    const std::string name = buildName(build);
    link(build, *findVersionLocation(builtInLocations(), build.location), name + ".elf");
    const std::string elf = readAll(dir_ + "/" + name + ".elf");
    for (const auto& change : kSegmentChanges) {
      SCOPED_TRACE(name + ", " + change.name);
      std::ofstream(dir_ + "/copy.elf", std::ios::binary)
          << withProgramHeaders(elf, change.change);
      run({"arm-none-eabi-objcopy", "-O", "srec", "--srec-len=32", "copy.elf", "copy.srec"});
      const ImageRead fromElf = read("copy.elf");
      const ImageRead fromSrec = read("copy.srec");
      EXPECT_EQ(versionOf(fromElf), versionOf(fromSrec));
      EXPECT_EQ(fromElf.address, fromSrec.address);
      versions += fromElf.version.valid;
    }
  }
  // Not every copy loses its version.
  EXPECT_GT(versions, 30);
}

// Sections that the linker script lists out of address order: the ELF file,
// objcopy's .hex and .srec of it and the file without section headers give
// the version of the lowest address, 1.2.3.4 at 0x82000, not 5.6.7.8 at
// 0x108010.
TEST_F(ElfToolchainTest, SectionsOutOfAddressOrderGiveTheVersionOfTheConversions) {
  std::ofstream(dir_ + "/v.s") << ".section .vb,\"a\"\n.byte 7,8,5,6\n.section .va,\"a\"\n"
                                  ".byte 3,4,1,2\n.text\n.globl _start\n_start: nop\n";
  std::ofstream(dir_ + "/v.ld") << "SECTIONS { .text 0x80000 : { *(.text) } .vb 0x108010 : { "
                                   "KEEP(*(.vb)) } .va 0x82000 : { KEEP(*(.va)) } }\n";
  run({"arm-none-eabi-as", "-o", "v.o", "v.s"});
  run({"arm-none-eabi-ld", "-T", "v.ld", "-o", "v.elf", "v.o"});
  run({"arm-none-eabi-objcopy", "-O", "ihex", "v.elf", "v.hex"});
  run({"arm-none-eabi-objcopy", "-O", "srec", "--srec-len=32", "v.elf", "v.srec"});
  stripSectionHeaders("v.elf", "v-stripped.elf");
  for (const char* file : {"v.elf", "v.hex", "v.srec", "v-stripped.elf"}) {
    SCOPED_TRACE(file);
    const ImageRead image = read(file);
    EXPECT_EQ(versionOf(image), "1.2.3.4");
    EXPECT_EQ(image.address, 0x82000u);
  }
  EXPECT_EQ(read("v.elf").section, ".va");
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
  EXPECT_FALSE(program.missed.fileFault) << program.missed.fileFault->text;
}

}  // namespace
