// Runs the built fwver on UF2 and DfuSe images made here from their
// published layouts (testing/container_builder.h) and on TI-TXT text: a
// version in each, --family, a DfuSe file whose CRC fails, TI-TXT by
// --type, reading by address, the reasons of -v and the JSON kinds. Compares the exact bytes of standard output and error and the
// exit code. FWVER_EXE names the program; a Windows build runs under wine,
// with "\r\n" line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/container_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"
#include "testing/scratch_dir.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};
const Bytes kV5678 = {7, 8, 5, 6};

// boards.uf2: code and the version 1.2.3.4 for the RP2040, then 5.6.7.8
// for the nRF52840, each in a block at 0x82000.
std::string boardsUf2() {
  std::vector<Uf2Block> blocks = uf2BlocksOf(0x80000, filled(512, 0xAA), kRp2040Family);
  blocks.push_back({0x82000, kV1234, 0x2000, kRp2040Family});
  blocks.push_back({0x82000, kV5678, 0x2000, kNrf52840Family});
  return uf2Image(blocks);
}

// app.dfu: code and the version 1.2.3.4 at 0x82000, elements of one target.
std::string appDfu() {
  return dfuseImage({{0, "Internal Flash", {{0x08000000, filled(64, 0xAA)}, {0x82000, kV1234}}}});
}

// crc.dfu: app.dfu with the first code byte changed.
std::string changedDfu() {
  std::string file = appDfu();
  file[11 + 274 + 8] ^= 0x01;
  return file;
}

// cut.uf2: boards.uf2 whose third block lost its end magic.
std::string damagedUf2() {
  std::string file = boardsUf2();
  file[2 * 512 + 508] = 0;
  return file;
}

// app.txt: TI-TXT text of code at 0x80000 and a section at 0x82000 whose
// bytes run over two lines; bad.txt: the version's line damaged.
const char kAppTxt[] = "@80000\nAA BB CC DD\n@82000\n03 04 01 02 55 66\n77 88\nq\n";
const char kBadTxt[] = "@82000\n03 04 01 zz\nq\n";

struct FormatCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;  // with "\n" line ends
  std::string err;
  int exitCode;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

const std::string kUsage = " (fwver --help lists the options)\n";

std::vector<FormatCase> formatCases() {
  return {
      {"EachFormat", {"boards.uf2", "app.dfu"},
       "\nVersion: 1.2.3.4 - boards.uf2\nVersion: 1.2.3.4 - app.dfu\n", "", 0},
      {"Family", {"--family", "0xADA52840", "boards.uf2", "app.dfu"},
       "\nVersion: 5.6.7.8 - boards.uf2\nVersion: 1.2.3.4 - app.dfu\n", "", 0},
      {"FamilyInDecimal", {"--family=3834380118", "boards.uf2"},
       "\nVersion: 1.2.3.4 - boards.uf2\n", "", 0},
      {"FamilyBadValue", {"--family", "RP2040", "boards.uf2"}, "",
       "fwver: invalid family 'RP2040' for --family: hex with 0x or decimal" + kUsage, 2},
      {"CrcFails", {"-v", "--check", "crc.dfu", "app.dfu"}, "\nVersion: 1.2.3.4 - app.dfu\n",
       "crc.dfu: the DFU suffix's CRC is 0x2D1E4B61, but the file's bytes give 0x7ADB0378\n", 1},
      {"VerboseReasons", {"-v", "--family", "0x12345678", "boards.uf2", "cut.uf2"}, "",
       "boards.uf2: no block names the family 0x12345678\n"
       "cut.uf2: block 2 (offset 1024) does not end with the UF2 end magic number\n",
       0},
      {"VerboseCutAfterShort", {"-v", "short-cut.uf2"}, "",
       "short-cut.uf2: the record at offset 512 runs past the end of the file\n", 0},
      {"TopOfTheAddressSpace", {"-v", "--location", "0xFFFFFFF0+16", "top.uf2"}, "",
       "fwver: version locations: 0xFFFFFFF0+16\n"
       "top.uf2: the record at 0xFFFFFFF0 (offset 0) has 20 data bytes; the version is read "
       "from data bytes 16-19 (past the end of the 32-bit address space), which no record can "
       "hold\n",
       0},
      {"TiTxtByType", {"--type", "ti-txt", "app.txt"}, "\nVersion: 1.2.3.4 - app.txt\n", "", 0},
      {"TiTxtNamedByNoExtension", {"-v", "app.txt"}, "Invalid Command Line - unknown file type",
       "app.txt: unknown file type: only .srec, .s19, .s28, .s37, .mot, .sx, .sbin, .hex, "
       ".ihex, .ihx, .mcs, .a43, .elf, .axf, .out, .bin, .uf2 and .dfu files are read\n",
       0},
      {"TiTxtDamagedLine", {"-v", "--check", "--type", "ti-txt", "bad.txt"}, "",
       "bad.txt: line 2 holds 'z' among its bytes\n", 1},
      {"ByAddress",
       {"--json", "--by-address", "--location", "0x82004:u32be", "--type=ti-txt", "app.txt"},
       "{\"name\":\"app.txt\",\"kind\":\"ti-txt\",\"outcome\":\"version\",\"version\":"
       "\"1432778632\",\"numbers\":[1432778632],\"layout\":\"u32be\",\"address\":"
       "\"0x82004\",\"line\":3}\n",
       "", 0},
      {"ByAddressAcrossBlocks", {"--by-address", "--location", "0x81FFE", "split.uf2"},
       "\nVersion: 1.2.3.4 - split.uf2\n", "", 0},
      {"Json", {"--json", "--family", "0xADA52840", "boards.uf2", "app.dfu", "crc.dfu"},
       "{\"name\":\"boards.uf2\",\"kind\":\"uf2\",\"outcome\":\"version\",\"version\":"
       "\"5.6.7.8\",\"numbers\":[5,6,7,8],\"address\":\"0x82000\",\"offset\":1536}\n"
       "{\"name\":\"app.dfu\",\"kind\":\"dfuse\",\"outcome\":\"version\",\"version\":"
       "\"1.2.3.4\",\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"offset\":357}\n"
       "{\"name\":\"crc.dfu\",\"kind\":\"dfuse\",\"outcome\":\"no_version\",\"reason\":"
       "\"the DFU suffix's CRC is 0x2D1E4B61, but the file's bytes give 0x7ADB0378\","
       "\"reason_code\":\"crc_mismatch\"}\n",
       "", 0},
  };
}

class FwverFormatsE2ETest : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    dir_.write("boards.uf2", boardsUf2());
    dir_.write("cut.uf2", damagedUf2());
    // A block too short for 0x86000's version, then a cut one.
    dir_.write("short-cut.uf2",
               uf2Image({{0x86000, filled(8, 0x55)}, {0x82000, {3, 4, 1, 2}}}).substr(0, 812));
    // 1.2.3.4 in the bytes after 0xFFFFFFFF, where no address holds them.
    dir_.write("top.uf2", uf2Image({{0xFFFFFFF0, concat(filled(16, 0), {3, 4, 1, 2})}}));
    dir_.write("app.dfu", appDfu());
    dir_.write("crc.dfu", changedDfu());
    dir_.write("app.txt", kAppTxt);
    dir_.write("bad.txt", kBadTxt);
    // The version 1.2.3.4 at 0x81FFE, its halves in two blocks.
    dir_.write("split.uf2", uf2Image({{0x81F00, concat(filled(254, 0), {3, 4}), 0, 0},
                                      {0x82000, {1, 2}, 0, 0}}));
  }

  ScratchDir dir_;
};

TEST_P(FwverFormatsE2ETest, WritesExactlyTheReport) {
  const FormatCase& c = GetParam();
  const ProcessResult result = runProgramUnderTest(c.args, dir_.path());
  EXPECT_EQ(result.out, withPlatformLineEnds(c.out));
  EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
  EXPECT_EQ(result.exitCode, c.exitCode) << endOf(result);
}

INSTANTIATE_TEST_SUITE_P(Cases, FwverFormatsE2ETest, ::testing::ValuesIn(formatCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
