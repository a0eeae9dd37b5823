// Runs the built fwver on files whose names lie outside ASCII: Latin-1,
// CJK, and an emoji (outside the Basic Multilingual Plane, so a surrogate
// pair on Windows). Each must be found, opened and reported by its UTF-8
// name, in the report, in --json and in the notes of -v. FWVER_EXE names
// the program; a Windows build (a name ending in ".exe") runs under wine,
// with "\r\n" line ends, where the names must pass the wide calls. The
// cases of Windows only stand in a suite of their own (WindowsCases), which
// the POSIX test listing leaves out (cmake/tests.cmake).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "testing/image_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"

namespace {

namespace fs = std::filesystem;

// A name, as the cases use it: '%' in a case stands for `name`, '^' for
// `upper`, the same name in upper case.
struct Name {
  const char* label;
  std::string name;
  std::string upper;
};

const Name kNames[] = {
    {"Latin1", "caf\xC3\xA9", "CAF\xC3\x89"},
    {"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
    {"Emoji", "emoji\xF0\x9F\x98\x80", "EMOJI\xF0\x9F\x98\x80"},
};

// Names the parameter in test listings instead of dumping its bytes.
void PrintTo(const Name& name, std::ostream* os) { *os << name.label; }

// Which platforms a case holds on.
enum class On { kBoth, kWindows };

// A directory path of more than 260 characters (MAX_PATH), which Windows'
// calls take only in their long form.
const std::string kDeep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" +
                          std::string(100, 'f') + "/";

// One run of fwver: the entries it finds, its arguments, and what it must
// write and return.
struct NamesCase {
  const char* label;
  std::vector<std::string> directories;  // made first, in order
  std::vector<std::string> files;        // version 1.2.3.4, as .sbin or .srec by the name
  std::vector<std::string> loops;        // symbolic links to themselves
  std::vector<std::string> args;
  std::string out;  // with "\n" line ends
  std::string err;  // with "\n" line ends
  int exitCode;
  On on = On::kBoth;
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.label; }

const std::string kSrec1234 = srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n";
const std::string kSbin1234 = sbinImage({sbinRecord(0x82000, {3, 4, 1, 2})});

const NamesCase kCases[] = {
    {"FoundByWildcardByNameAndInADirectory", {"%"}, {"%.srec", "%/b.sbin"}, {},
     {"--check", "*.srec", "%.srec", "%/*"},
     "\nVersion: 1.2.3.4 - %.srec\nVersion: 1.2.3.4 - %.srec\nVersion: 1.2.3.4 - %/b.sbin\n",
     "", 0},
    {"ListedWithoutArguments", {}, {"%.srec", "%.sbin"}, {}, {},
     "\nVersion: 1.2.3.4 - %.srec\nVersion: 1.2.3.4 - %.sbin\n", "", 0},
    // Valid UTF-8, so no name_hex.
    {"JsonNamesAreUtf8", {"%.sbin"}, {"%.srec"}, {},
     {"--json", "%.srec", "%.sbin", "%-gone.srec"},
     "{\"name\":\"%.srec\",\"kind\":\"srec\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
     "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"line\":1}\n"
     "{\"name\":\"%.sbin\",\"kind\":\"sbin\",\"outcome\":\"unable_to_open\","
     "\"reason\":\"is a directory\",\"reason_code\":\"open_failed\"}\n"
     "{\"name\":\"%-gone.srec\",\"kind\":null,\"outcome\":\"no_match\","
     "\"reason\":\"no such file\",\"reason_code\":\"no_match\"}\n",
     "", 0},
    {"ReasonsInWords", {"%.srec"}, {}, {}, {"-v", "--check", "%.srec", "%-gone.sbin", "%/*"},
     "Unable to open %.srec\n",
     "%.srec: is a directory\n%-gone.sbin: no such file\n%/*: nothing matches\n", 2},
    {"PathPastMaxPath", {kDeep.substr(0, 101), kDeep.substr(0, 202), kDeep},
     {kDeep + "%.srec"}, {}, {kDeep + "%.srec", kDeep + "*"},
     "\nVersion: 1.2.3.4 - " + kDeep + "%.srec\nVersion: 1.2.3.4 - " + kDeep + "%.srec\n", "",
     0},
    // The system's errors in the same words on both platforms.
    {"SystemErrorsInWords", {}, {}, {"%-loop.srec", "%"}, {"-v", "%-loop.srec", "%/*"},
     "Unable to open %-loop.srec\nUnable to search %/*\n",
     "%-loop.srec: too many levels of symbolic links\n"
     "%/*: the directory cannot be searched: too many levels of symbolic links\n",
     0},
    // The system's own case folding, beyond ASCII.
    {"TypedInUpperCaseReportedAsStored", {}, {"%.srec"}, {}, {"^.SREC"},
     "\nVersion: 1.2.3.4 - %.srec\n", "", 0, On::kWindows},
};

// `text` with '%' and '^' replaced by the forms of `name`.
std::string withName(const std::string& text, const Name& name) {
  std::string result;
  for (char c : text) {
    if (c == '%') {
      result += name.name;
    } else if (c == '^') {
      result += name.upper;
    } else {
      result += c;
    }
  }
  return result;
}

class NamesE2ETest
    : public ::testing::TestWithParam<std::tuple<Name, NamesCase>> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/fwver-names-XXXXXX";
    root_ = mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(root_); }

  ProcessResult run(const std::vector<std::string>& args) {
    return runProgramUnderTest(args, root_);
  }

  std::string root_;
};

TEST_P(NamesE2ETest, FoundOpenedAndReported) {
  const auto& [name, c] = GetParam();
  for (const std::string& directory : c.directories) {
    ASSERT_TRUE(fs::create_directory(root_ + "/" + withName(directory, name)));
  }
  for (const std::string& file : c.files) {
    const std::string path = withName(file, name);
    std::ofstream(root_ + "/" + path, std::ios::binary)
        << (path.size() > 5 && path.compare(path.size() - 5, 5, ".sbin") == 0 ? kSbin1234
                                                                              : kSrec1234);
  }
  for (const std::string& loop : c.loops) {
    const std::string path = withName(loop, name);
    fs::create_symlink(path, root_ + "/" + path);
  }
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(withName(arg, name));
  const ProcessResult result = run(args);
  SCOPED_TRACE(endOf(result));
  EXPECT_EQ(result.out, withPlatformLineEnds(withName(c.out, name)));
  EXPECT_EQ(result.err, withPlatformLineEnds(withName(c.err, name)));
  EXPECT_EQ(result.exitCode, c.exitCode);
}

// The cases of the table that hold on `on`.
std::vector<NamesCase> casesOn(On on) {
  std::vector<NamesCase> chosen;
  for (const NamesCase& c : kCases) {
    if (c.on == on) chosen.push_back(c);
  }
  return chosen;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Name, NamesCase>>& info) {
  return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
}

INSTANTIATE_TEST_SUITE_P(Cases, NamesE2ETest,
                         ::testing::Combine(::testing::ValuesIn(kNames),
                                            ::testing::ValuesIn(casesOn(On::kBoth))),
                         caseName);
INSTANTIATE_TEST_SUITE_P(WindowsCases, NamesE2ETest,
                         ::testing::Combine(::testing::ValuesIn(kNames),
                                            ::testing::ValuesIn(casesOn(On::kWindows))),
                         caseName);

// Names that hold control characters are written with them as \xNN in the
// report, the "Unable to ..." lines and the notes of -v, so that a name can
// neither forge a report line nor steer a terminal. Windows names cannot
// hold C0 characters, so those cases run on POSIX only.
TEST(ControlNamesE2ETest, AreWrittenWithTheirControlCharactersEscaped) {
  const std::string forged = "a\nVersion: 9.9.9.9 - fake.srec";
  const std::string forgedText = "a\\x0AVersion: 9.9.9.9 - fake.srec";
  const struct {
    std::string entry;
    bool directory;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    bool posixOnly;
  } cases[] = {
      {forged, false, {forged}, "\nVersion: 1.2.3.4 - " + forgedText + "\n", "", true},
      {forged, false, {"-v", "--expect", "9.9.9.9", "a*"},
       "\nVersion: 1.2.3.4 - " + forgedText + "\n",
       forgedText + ": version 1.2.3.4, expected 9.9.9.9\n", true},
      {forged, true, {"-v", forged}, "Unable to open " + forgedText + "\n",
       forgedText + ": is a directory\n", true},
      {"e\x1B[2J.srec", false, {"e*"}, "\nVersion: 1.2.3.4 - e\\x1B[2J.srec\n", "", true},
      // DEL and C1's CSI (U+009B) can stand in a Windows name too.
      {"v\x7F\xC2\x9B.srec", false, {"-v", "--expect", "1.2.3.5", "v*"},
       "\nVersion: 1.2.3.4 - v\\x7F\\xC2\\x9B.srec\n",
       "v\\x7F\\xC2\\x9B.srec: version 1.2.3.4, expected 1.2.3.5\n", false},
  };
  for (const auto& c : cases) {
    if (c.posixOnly && targetIsWindows()) continue;
    SCOPED_TRACE(c.out);
    char name[] = "/tmp/fwver-names-XXXXXX";
    const std::string root = mkdtemp(name);
    if (c.directory) {
      ASSERT_TRUE(fs::create_directory(root + "/" + c.entry));
    } else {
      std::ofstream(root + "/" + c.entry, std::ios::binary) << kSrec1234;
    }
    const ProcessResult result = runProgramUnderTest(c.args, root);
    fs::remove_all(root);
    EXPECT_EQ(result.out, withPlatformLineEnds(c.out));
    EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
  }
}

}  // namespace
