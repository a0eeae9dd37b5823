// UF2, DfuSe and TI-TXT files of a Cortex-M build (the assembler and linker
// of binutils) written or checked by independent tools, read back: the UF2
// blocks of the npm package uf2 (encodeBlock, decodeBlock), DfuSe files
// whose suffix dfu-suffix (dfu-util) adds and accepts, dfu-util's packer
// dfuse-pack, and srec_cat's TI-TXT. Each gives the version that the build's .srec gives; cut short
// anywhere, an example file gives no version it does not hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/dfuse/dfuse_image.h"
#include "image/missed_version.h"
#include "image/srec/srec_image.h"
#include "image/titxt/ti_txt_image.h"
#include "image/uf2/uf2_image.h"
#include "platform/disk.h"
#include "platform/memory_disk.h"
#include "testing/container_builder.h"
#include "testing/process.h"
#include "testing/scratch_dir.h"
#include "version/version_locations.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = FWVER_SOURCE_DIR;
const std::string kNodeModules = std::string(FWVER_NPM_DIR) + "/node_modules";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

bool runs(const std::vector<std::string>& argv) { return runProcess(argv, "/").exitCode == 0; }

// The version that `reader` finds in `path`, or "none".
std::string versionOf(ImageReader reader, const std::string& path,
                      const ReadRequest& request = ReadRequest()) {
  const std::unique_ptr<Disk> disk = makeRealDisk();
  const ImageRead read = reader(path, *disk, request);
  return read.version.valid ? read.version.versionText() : "none";
}

class ContainerToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"arm-none-eabi-as", "arm-none-eabi-ld", "arm-none-eabi-objcopy",
                             "srec_cat", "dfu-suffix"}) {
      if (!runs({tool, tool == std::string("srec_cat") ? "-VERSion" : "--version"})) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
  }

  // Whether node and the npm package uf2 are there.
  bool uf2Package() {
    return runs({"node", "--version"}) && fs::exists(kNodeModules + "/uf2/package.json");
  }

  void run(const std::vector<std::string>& argv) {
    const ProcessResult result = runProcess(argv, dir_.path());
    ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
  }

  // Runs testing/uf2_package.js with `args`; its standard output.
  std::string uf2Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"node", kSource + "/testing/uf2_package.js"});
    ProcessOptions options;
    options.environment = {"NODE_PATH=" + kNodeModules};
    const ProcessResult result = runProcess(args, dir_.path(), options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }

  // A Cortex-M build: code at 0x80000, the version `version` (as stored)
  // where `location` keeps it, in a section at the location with filler
  // around it. Writes build.elf, build.srec (lines of 32 bytes), and the
  // bytes of each section, code.bin and version.bin.
  void build(const VersionLocation& location, const Bytes& version = {3, 4, 1, 2}) {
    std::string bytes;
    for (uint8_t b : version) bytes += ", " + std::to_string(b);
    std::ofstream(dir_ / "build.s")
        << "  .syntax unified\n  .thumb\n  .text\n  .global _start\n  .thumb_func\n"
           "_start:\n  b _start\n  .space 62, 0xAA\n"
           "  .section .fw_version,\"a\"\n  .space " << location.versionOffset
        << ", 0x55\n  .byte " << bytes.substr(2) << "\n  .space 12, 0x66\n";
    std::ofstream(dir_ / "link.ld")
        << "SECTIONS {\n  .text 0x80000 : { *(.text*) }\n  .fw_version "
        << addressText(location.targetAddress) << " : { KEEP(*(.fw_version)) }\n}\n";
    run({"arm-none-eabi-as", "-mcpu=cortex-m4", "build.s", "-o", "build.o"});
    run({"arm-none-eabi-ld", "-T", "link.ld", "build.o", "-o", "build.elf"});
    run({"arm-none-eabi-objcopy", "-O", "srec", "--srec-len=32", "build.elf", "build.srec"});
    run({"arm-none-eabi-objcopy", "-O", "binary", "-j", ".text", "build.elf", "code.bin"});
    run({"arm-none-eabi-objcopy", "-O", "binary", "-j", ".fw_version", "build.elf",
         "version.bin"});
  }

  // The build's DfuSe file, build.dfu: its two sections as the elements of
  // one target, and the suffix that dfu-suffix adds.
  void writeDfuse(const VersionLocation& location) {
    dir_.write("build.dfu", dfuseBody({{0, "Internal Flash",
                                        {{0x80000, bytesOf(readAll(dir_ / "code.bin"))},
                                         {location.targetAddress,
                                          bytesOf(readAll(dir_ / "version.bin"))}}}}));
    run({"dfu-suffix", "-v", "0x0483", "-p", "0xdf11", "-S", "0x011a", "-a", "build.dfu"});
  }

  // For each built-in location: builds there, has `write` make the file
  // `name` of the build with a tool, and expects `read` to find in it the
  // version that the build's S-record gives.
  void expectTheVersionOfTheSrec(const std::function<void(const VersionLocation&)>& write,
                                 ImageReader read, const char* name) {
    for (const VersionLocation& location : versionLocations) {
      SCOPED_TRACE(addressText(location.targetAddress));
      build(location);
      write(location);
      EXPECT_EQ(versionOf(readSrecImage, dir_ / "build.srec"), "1.2.3.4");
      EXPECT_EQ(versionOf(read, dir_ / name), "1.2.3.4");
    }
  }

  ScratchDir dir_;
};

TEST_F(ContainerToolsTest, UF2BlocksOfTheUf2PackageGiveTheVersionOfTheSrec) {
  if (!uf2Package()) GTEST_SKIP() << "node or the npm package uf2 is not installed";
  expectTheVersionOfTheSrec(
      [&](const VersionLocation& location) {
        const std::string at = std::to_string(location.targetAddress);
        const std::string family = std::to_string(kRp2040Family);
        uf2Tool({"encode", "build.uf2", family, "0x80000", "code.bin", family, at,
                 "version.bin"});
      },
      readUf2Image, "build.uf2");
}

TEST_F(ContainerToolsTest, DfuseFilesThatDfuSuffixAcceptsGiveTheVersionOfTheSrec) {
  expectTheVersionOfTheSrec(
      [&](const VersionLocation& location) {
        writeDfuse(location);
        run({"dfu-suffix", "-c", "build.dfu"});
      },
      readDfuseImage, "build.dfu");
}

TEST_F(ContainerToolsTest, TiTxtOfSrecCatGivesTheVersionOfTheSrec) {
  expectTheVersionOfTheSrec(
      [&](const VersionLocation&) {
        run({"srec_cat", "build.srec", "-o", "build.txt", "-ti-txt"});
      },
      readTiTxtImage, "build.txt");
}

// The package writes the blocks of two boards into one file; --family
// picks each board's, without it the first block in file order counts.
// The builder's blocks are the ones the package decodes.
TEST_F(ContainerToolsTest, EachFamilyOfAUf2FileGivesItsOwnVersion) {
  if (!uf2Package()) GTEST_SKIP() << "node or the npm package uf2 is not installed";
  build(versionLocations[0], {7, 8, 5, 6});
  fs::rename(dir_ / "version.bin", dir_ / "nrf.bin");
  build(versionLocations[0]);
  uf2Tool({"encode", "two.uf2", std::to_string(kRp2040Family), "0x80000", "code.bin",
           std::to_string(kRp2040Family), "0x82000", "version.bin",
           std::to_string(kNrf52840Family), "0x82000", "nrf.bin"});
  ReadRequest request;
  EXPECT_EQ(versionOf(readUf2Image, dir_ / "two.uf2", request), "1.2.3.4");
  request.family = kNrf52840Family;
  EXPECT_EQ(versionOf(readUf2Image, dir_ / "two.uf2", request), "5.6.7.8");
  request.family = kRp2040Family;
  EXPECT_EQ(versionOf(readUf2Image, dir_ / "two.uf2", request), "1.2.3.4");

  dir_.write("built.uf2", uf2Image({{0x82000, {3, 4, 1, 2}, 0x2000, kRp2040Family},
                                    {0x82000, {7, 8, 5, 6}, 0x2001, kNrf52840Family}}));
  EXPECT_EQ(uf2Tool({"decode", "built.uf2"}),
            "0x2000 0x82000 4 0 2 0xe48bff56 03040102\n"
            "0x2001 0x82000 4 1 2 0xada52840 07080506\n");
}

TEST_F(ContainerToolsTest, AChangedByteOfADfuseFileFailsItsCrc) {
  build(versionLocations[0]);
  writeDfuse(versionLocations[0]);
  const std::string check = runProcess({"dfu-suffix", "-c", "build.dfu"}, dir_.path()).out;
  std::string file = readAll(dir_ / "build.dfu");
  file[300] ^= 0x01;
  dir_.write("changed.dfu", file);
  EXPECT_NE(runProcess({"dfu-suffix", "-c", "changed.dfu"}, dir_.path()).exitCode, 0);
  const std::unique_ptr<Disk> disk = makeRealDisk();
  const ImageRead read = readDfuseImage(dir_ / "changed.dfu", *disk, Detail::kExplained);
  EXPECT_FALSE(read.version.valid);
  const std::string reason = noVersionReason(read.missed, builtInLocations());
  EXPECT_EQ(reason.rfind("the DFU suffix's CRC is 0x", 0), 0u) << reason;
  // The CRC stored is the one that dfu-suffix read in the unchanged file.
  const std::string stored = reason.substr(reason.find("0x"), 10);
  EXPECT_NE(check.find("CRC:\t\t" + stored), std::string::npos) << check << reason;
}

// dfu-util's packer writes the prefix's image size as the whole file, its
// suffix counted in; its file is read.
TEST(DfusePackTest, AFileOfDfusePackGivesItsVersion) {
  if (!runs({"dfuse-pack", "--help"}) || !runs({"dfu-suffix", "--version"})) {
    GTEST_SKIP() << "dfuse-pack or dfu-suffix is not installed";
  }
  ScratchDir dir;
  dir.write("v.bin", std::string("\x03\x04\x01\x02", 4) + std::string(12, '\x66'));
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"dfuse-pack", "-b", "0x82000:v.bin", "v.dfu"},
        std::vector<std::string>{"dfu-suffix", "-c", "v.dfu"}}) {
    const ProcessResult result = runProcess(argv, dir.path());
    ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
  }
  const std::string file = readAll(dir / "v.dfu");
  ASSERT_GE(file.size(), 10u);
  uint32_t imageSize = 0;
  for (int i = 0; i < 4; ++i) imageSize |= uint32_t(uint8_t(file[6 + i])) << (8 * i);
  EXPECT_EQ(imageSize, file.size());
  EXPECT_EQ(versionOf(readDfuseImage, dir / "v.dfu"), "1.2.3.4");
  ReadRequest byAddress;
  byAddress.byAddress = true;
  EXPECT_EQ(versionOf(readDfuseImage, dir / "v.dfu", byAddress), "1.2.3.4");
}

// Every cut of the example UF2 and DfuSe files, and of srec_cat's TI-TXT
// of the example app.srec, gives the version of the whole file or none, by
// the record rule and by address, at both levels of detail. The examples
// are what the tools read.
TEST_F(ContainerToolsTest, EveryCutOfAnExampleGivesNoVersionItDoesNotHold) {
  run({"srec_cat", kSource + "/examples/app.srec", "-o", "app.txt", "-ti-txt"});
  run({"dfu-suffix", "-c", kSource + "/examples/app.dfu"});
  if (uf2Package()) {
    const std::string blocks = uf2Tool({"decode", kSource + "/examples/app.uf2"});
    // Its second block holds the version 1.2.3.4 at 0x82000.
    EXPECT_NE(blocks.find("\n0x2000 0x82000 16 1 2 0xe48bff56 03040102"), std::string::npos)
        << blocks;
  }
  const struct {
    std::string path;
    ImageReader reader;
  } examples[] = {{kSource + "/examples/app.uf2", readUf2Image},
                  {kSource + "/examples/app.dfu", readDfuseImage},
                  {dir_ / "app.txt", readTiTxtImage}};
  for (const auto& example : examples) {
    const std::string whole = readAll(example.path);
    SCOPED_TRACE(example.path);
    ASSERT_EQ(versionOf(example.reader, example.path), "1.2.3.4");
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      MemoryDisk disk;
      disk.addFile("f", whole.substr(0, cut));
      for (const bool byAddress : {false, true}) {
        for (const Detail detail : {Detail::kVersion, Detail::kExplained}) {
          ReadRequest request(detail);
          request.byAddress = byAddress;
          const ImageRead read = example.reader("f", disk, request);
          ASSERT_EQ(read.result,
                    read.version.valid ? ReadResult::kVersion : ReadResult::kNoVersion);
          if (read.version.valid) {
            ASSERT_EQ(read.version.versionText(), "1.2.3.4") << cut;
          }
        }
      }
    }
  }
}

}  // namespace
