// Runs the built fwver on what Cortex-M builds and flash read-backs give
// to be read by address: objcopy's raw binary at a base address, objcopy's
// Intel HEX of 16-byte records with the version inside a record, and a
// dump of the whole flash whose first location is erased. The builds are
// assembled and linked by binutils for ARM. Compares the exact bytes of
// standard output and error and the exit code; a Windows build runs under
// wine.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/program_under_test.h"
#include "testing/scratch_dir.h"

namespace {

// A Cortex-M application: the vector table at 0x80000, code after it, and
// the version's bytes in a section at `address`.
std::string linkerScript(const char* address) {
  return std::string("MEMORY { FLASH (rx) : ORIGIN = 0x80000, LENGTH = 1M }\n"
                     "SECTIONS {\n  .text 0x80000 : { *(.vectors) *(.text*) } > FLASH\n"
                     "  .fw_version ") +
         address + " : { KEEP(*(.fw_version)) } > FLASH\n}\n";
}

// The vector table, a reset handler, and the version 1.2.3.4 as the
// built-in locations store it (b2 b3 b0 b1), after `lead` bytes of the
// section.
std::string source(int lead) {
  return "  .syntax unified\n  .thumb\n  .section .vectors, \"a\"\n"
         "  .word 0x20001000\n  .word reset + 1\n"
         "  .text\n  .thumb_func\nreset:\n  b reset\n"
         "  .section .fw_version, \"a\"\n  .fill " +
         std::to_string(lead) + ", 1, 0x5A\n  .byte 3, 4, 1, 2\n";
}

struct AddressCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;  // with "\n" line ends
  std::string err;
  int exitCode;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

const char kV1234[] = "\nVersion: 1.2.3.4 - ";

std::vector<AddressCase> addressCases() {
  return {
      // app: the version at 0x82000; word: the version word at 0x86010, 16
      // bytes into a section at 0x86000; dump: 4 MiB of flash read back.
      {"RawBinaryAtItsBase", {"--base", "0x80000", "app.bin"}, kV1234 + std::string("app.bin\n"),
       "", 0},
      {"RawBinaryJson", {"--json", "--base", "0x80000", "app.bin"},
       "{\"name\":\"app.bin\",\"kind\":\"bin\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
       "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"offset\":0}\n",
       "", 0},
      {"RawBinaryWithoutItsBase", {"-v", "--check", "app.bin"}, "",
       "app.bin: read by address, no version field gives a version: no record holds "
       "0x82000-0x82003; no record holds 0x86010-0x86013; no record holds 0x86008-0x8600B; no "
       "record holds 0x108010-0x108013; no record holds 0x3D8010-0x3D8013; no record holds "
       "0x3DC010-0x3DC013; the file's bytes stand at 0x0-0x2003 (--base sets where)\n",
       1},
      {"VersionInsideA16ByteRecord", {"--by-address", "word.hex", "word.srec"},
       kV1234 + std::string("word.hex\nVersion: 1.2.3.4 - word.srec\n"), "", 0},
      {"VersionInsideA16ByteRecordByTheRecordRule", {"--check", "word.hex"}, "", "", 1},
      {"VersionInsideA16ByteRecordJson", {"--json", "--by-address", "word.hex"},
       "{\"name\":\"word.hex\",\"kind\":\"ihex\",\"outcome\":\"version\",\"version\":"
       "\"1.2.3.4\",\"numbers\":[1,2,3,4],\"address\":\"0x86000\",\"line\":4}\n",
       "", 0},
      {"ErasedFlashIsPassedOver", {"-v", "dump.bin", "dump.hex", "--by-address"},
       kV1234 + std::string("dump.bin\nVersion: 1.2.3.4 - dump.hex\n"),
       "dump.bin: 0x82000-0x82003 is erased (every byte 0xFF); 0x86010-0x86013 is erased "
       "(every byte 0xFF); 0x86008-0x8600B is erased (every byte 0xFF), passed over; the "
       "version is read at 0x108010\n"
       "dump.hex: 0x82000-0x82003 is erased (every byte 0xFF); 0x86010-0x86013 is erased "
       "(every byte 0xFF); 0x86008-0x8600B is erased (every byte 0xFF), passed over; the "
       "version is read at 0x108010\n",
       0},
      {"ErasedFlashByTheRecordRule", {"dump.hex"}, "\nVersion: 255.255.255.255 - dump.hex\n", "",
       0},
      {"BaseRefused", {"--base", "0x1_0000", "app.bin"}, "",
       "fwver: invalid address '0x1_0000' for --base: hex with 0x or decimal (fwver --help "
       "lists the options)\n",
       2},
  };
}

class FwverAddressE2ETest : public ::testing::TestWithParam<AddressCase> {
 protected:
  void SetUp() override {
    for (const char* tool : {"arm-none-eabi-as", "arm-none-eabi-ld", "arm-none-eabi-objcopy"}) {
      if (runProcess({tool, "--version"}, "/").exitCode != 0) {
        GTEST_SKIP() << tool << " (binutils-arm-none-eabi) is not installed";
      }
    }
    build("app", "0x82000", 0);
    build("word", "0x86000", 16);
    objcopy("binary", "app.elf", "app.bin");
    objcopy("ihex", "word.elf", "word.hex");
    objcopy("srec", "word.elf", "word.srec");
    // The whole flash read back: erased but for the version at 0x108010.
    std::string flash(4 << 20, '\xFF');
    flash.replace(0x108010, 4, "\x03\x04\x01\x02", 4);
    dir_.write("dump.bin", flash);
    objcopy("ihex", "dump.bin", "dump.hex", {"-I", "binary"});
  }

  // Runs `argv` in the scratch directory; it must succeed.
  void run(const std::vector<std::string>& argv) {
    const ProcessResult result = runProcess(argv, dir_.path());
    ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
  }

  void build(const std::string& name, const char* address, int lead) {
    dir_.write(name + ".s", source(lead));
    dir_.write(name + ".ld", linkerScript(address));
    run({"arm-none-eabi-as", "-mcpu=cortex-m4", name + ".s", "-o", name + ".o"});
    run({"arm-none-eabi-ld", "-T", name + ".ld", name + ".o", "-o", name + ".elf"});
  }

  void objcopy(const std::string& format, const std::string& in, const std::string& out,
               std::vector<std::string> input = {}) {
    std::vector<std::string> argv = {"arm-none-eabi-objcopy"};
    argv.insert(argv.end(), input.begin(), input.end());
    for (const std::string& arg : {std::string("-O"), format, in, out}) argv.push_back(arg);
    run(argv);
  }

  ScratchDir dir_;
};

TEST_P(FwverAddressE2ETest, WritesExactlyTheReport) {
  const AddressCase& c = GetParam();
  const ProcessResult result = runProgramUnderTest(c.args, dir_.path());
  EXPECT_EQ(result.out, withPlatformLineEnds(c.out));
  EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
  EXPECT_EQ(result.exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, FwverAddressE2ETest, ::testing::ValuesIn(addressCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
