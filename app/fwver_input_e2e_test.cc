// Runs the built fwver on standard input, on a pipe and on a file, and on
// images named by the usual extensions of other tools (copies of the example
// images), and compares the exact bytes of standard output and error and the
// exit code. FWVER_EXE names the program; a Windows build runs under wine,
// with "\r\n" line ends.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"
#include "testing/scratch_dir.h"
#include "testing/source_file.h"

namespace {

// The bytes of the example image `name`.
std::string example(const std::string& name) { return sourceFile("examples/" + name); }

// 100 bytes of a fixed seed that start as no image that fwver tells by its
// first bytes does.
std::string randomBytes() {
  std::mt19937 generator(27);
  std::string bytes;
  while (bytes.size() < 100) {
    const char byte = static_cast<char>(generator() & 0xFF);
    if (bytes.empty() && (byte == 'S' || byte == ':' || byte == '\x7F')) continue;
    bytes += byte;
  }
  return bytes;
}

// An S-record image of about 1 MB, far more than a pipe holds at once,
// with its version on its last line.
std::string largeSrec() {
  std::string text;
  for (uint32_t i = 0; i < 13000; ++i) {
    text += srecLine(3, 0x400000 + 32 * i, filled(32, 0x5A)) + "\n";
  }
  return text + srecLine(3, 0x3DC010, {30, 40, 10, 20}) + "\n";
}

// How standard input is given.
enum class Input { kNone, kPipe, kFile };

struct InputCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  Input input;
  std::string inputBytes;  // through a pipe, or in the file "in" of the directory
  std::vector<std::string> args;
  std::string out;  // with "\n" line ends
  std::string err;
  int exitCode;
  std::vector<std::string> environment = {};
  long inputOffset = 0;  // of the file, where standard input's position stands
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

const char kUnknownType[] = "Invalid Command Line - unknown file type";
const std::string kRefused =
    "-: unknown file type: the first bytes of standard input tell no format (srec, ihex, elf, "
    "uf2 or dfuse); name its format with --type srec, sbin, ihex, elf, bin, uf2, dfuse or "
    "ti-txt\n";
const std::string kElfJson =
    "{\"name\":\"-\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":\"2.0.1.9\","
    "\"numbers\":[2,0,1,9],\"address\":\"0x82000\",\"offset\":132,\"section\":\".fw_version\"}\n";

std::vector<InputCase> cases() {
  const std::string hex = example("app.hex"), srec = example("app.srec"), elf = example("fw.elf");
  return {
      {"HexOnAPipe", {}, Input::kPipe, hex, {"-"}, "\nVersion: 1.2.3.4 - -\n", "", 0},
      {"ElfFileTyped", {}, Input::kFile, elf, {"--type", "elf", "-"}, "\nVersion: 2.0.1.9 - -\n",
       "", 0},
      {"ElfOnAPipeTyped", {}, Input::kPipe, elf, {"--type", "elf", "-"},
       "\nVersion: 2.0.1.9 - -\n", "", 0},
      {"ElfOnAPipeByItsMagic", {}, Input::kPipe, elf, {"--json", "-"}, kElfJson, "", 0},
      {"ElfFileByItsMagic", {}, Input::kFile, elf, {"--json", "-"}, kElfJson, "", 0},
      {"Uf2OnAPipeByItsMagic", {}, Input::kPipe, example("app.uf2"), {"-"},
       "\nVersion: 1.2.3.4 - -\n", "", 0},
      {"DfuseOnAPipeByItsMagic", {}, Input::kPipe, example("app.dfu"), {"-"},
       "\nVersion: 1.2.3.4 - -\n", "", 0},
      {"LargeSrecOnAPipe", {}, Input::kPipe, largeSrec(), {"-"},
       "\nVersion: 10.20.30.40 - -\n", "", 0},
      {"AmongPatterns", {{"app.s19", srec}}, Input::kPipe, elf, {"-v", "app.s19", "-", "none.srec"},
       "\nVersion: 1.2.3.4 - app.s19\nVersion: 2.0.1.9 - -\n", "none.srec: no such file\n", 0},
      // Read from where its position stands, as its lines are numbered.
      {"FileFromItsPosition", {}, Input::kFile, srec, {"--json", "-"},
       "{\"name\":\"-\",\"kind\":\"srec\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
       "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"line\":5}\n",
       "", 0, {}, static_cast<long>(srec.find('\n') + 1)},
      {"RandomBytesRefused", {}, Input::kPipe, randomBytes(), {"-v", "--check", "-"},
       kUnknownType, kRefused, 2},
      {"RandomBytesInJson", {}, Input::kFile, randomBytes(), {"--json", "-"},
       "{\"name\":\"-\",\"kind\":null,\"outcome\":\"unknown_type\",\"reason\":\"" +
           kRefused.substr(3, kRefused.size() - 4) + "\",\"reason_code\":\"unknown_type\"}\n",
       "", 0},
      {"AnEmptyPipe", {}, Input::kPipe, "", {"-v", "--check", "-"}, kUnknownType,
       "-: unknown file type: standard input is empty; name its format with --type srec, sbin, "
       "ihex, elf, bin, uf2, dfuse or ti-txt\n",
       2},
      {"GivenTwice", {}, Input::kPipe, hex, {"-", "-"}, "",
       "fwver: '-' is given twice: standard input can be read only once (fwver --help lists "
       "the options)\n",
       2},
      {"TypeOfEveryMatch", {{"fw.img", hex}, {"app.srec", srec}}, Input::kNone, "",
       {"-v", "--type", "ihex", "fw.img", "app.srec"}, "\nVersion: 1.2.3.4 - fw.img\n",
       "app.srec: not Intel HEX text: no line starts with ':'\n", 0},
      {"AWrongType", {}, Input::kNone, "", {"--type", "hex", "-"}, "",
       "fwver: invalid type 'hex' for --type: the types are srec, sbin, ihex, elf, bin, uf2, "
       "dfuse and ti-txt (fwver --help lists the options)\n",
       2},
      {"UsualExtensions",
       {{"app.s19", srec}, {"app.mot", srec}, {"app.mcs", hex}, {"app.out", elf}},
       Input::kNone, "", {"app.s19", "app.mot", "app.mcs", "app.out"},
       "\nVersion: 1.2.3.4 - app.s19\nVersion: 1.2.3.4 - app.mot\nVersion: 1.2.3.4 - app.mcs\n"
       "Version: 2.0.1.9 - app.out\n",
       "", 0},
      {"UsualExtensionsInJson", {{"A.SX", srec}, {"b.a43", hex}}, Input::kNone, "",
       {"--json", "A.SX", "b.a43"},
       "{\"name\":\"A.SX\",\"kind\":\"srec\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
       "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"line\":6}\n"
       "{\"name\":\"b.a43\",\"kind\":\"ihex\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
       "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"line\":6}\n",
       "", 0},
      {"AnOutThatIsNoElf", {{"notes.out", "cc output\n"}}, Input::kNone, "",
       {"-v", "--check", "notes.out"}, "", "notes.out: not an ELF file\n", 1},
      {"NoArgumentsReadOnlySrecAndSbin", {{"app.s19", srec}, {"fw.out", elf}}, Input::kNone, "",
       {"--check"}, "", "", 2},
  };
}

// Cases that only POSIX systems run: the temporary directory that a pipe
// is copied to, set by TMPDIR, which a regular file never needs.
std::vector<InputCase> posixCases() {
  const std::string hex = example("app.hex");
  const std::vector<std::string> noTemporary = {"TMPDIR=/nonexistent/fwver"};
  return {
      {"PipeWithoutATemporaryDirectory", {}, Input::kPipe, hex, {"-v", "--check", "-"},
       "Unable to open -\n",
       "-: standard input cannot be held in a temporary file: no such file or directory\n", 2,
       noTemporary},
      {"FileWithoutATemporaryDirectory", {}, Input::kFile, hex, {"-"},
       "\nVersion: 1.2.3.4 - -\n", "", 0, noTemporary},
  };
}

class FwverInputE2ETest : public ::testing::TestWithParam<InputCase> {};

TEST_P(FwverInputE2ETest, WritesExactlyTheReport) {
  const InputCase& c = GetParam();
  ScratchDir dir;
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  ProcessOptions options;
  options.environment = c.environment;
  if (c.input == Input::kPipe) options.stdinPipe = c.inputBytes;
  if (c.input == Input::kFile) {
    dir.write("in", c.inputBytes);
    options.stdinPath = dir / "in";
    options.stdinOffset = c.inputOffset;
  }
  const ProcessResult result = runProgramUnderTest(c.args, dir.path(), options);
  EXPECT_EQ(result.out, withPlatformLineEnds(c.out)) << endOf(result);
  EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
  EXPECT_EQ(result.exitCode, c.exitCode);
}

std::string caseName(const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, FwverInputE2ETest, ::testing::ValuesIn(cases()), caseName);
INSTANTIATE_TEST_SUITE_P(PosixCases, FwverInputE2ETest, ::testing::ValuesIn(posixCases()),
                         caseName);

}  // namespace
