// Runs the built fwver on ELF images in a scratch directory and compares the
// exact bytes of its standard output and error and its exit code: the
// report, -v, --json and --check. FWVER_EXE names the program; a Windows
// build (a name ending in ".exe") runs under wine, with "\r\n" line ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/elf_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"

namespace {

namespace fs = std::filesystem;
using namespace elf_values;

// A 32-bit Cortex-M image: code at 0x80000 and the version `bytes` in the
// section .fw_version at `address`, each loaded where it stands.
ElfBuilder cortexM(uint32_t address, const Bytes& bytes) {
  ElfBuilder b(false, false);
  b.loadSection(b.addSection(".text", 0x80000, filled(8, 0xAA)), 0x80000);
  b.loadSection(b.addSection(".fw_version", address, bytes), address);
  return b;
}

// A 64-bit big-endian image with the version at 0x3DC010.
std::string wide() {
  ElfBuilder b(true, true, 21 /* PowerPC 64 */);
  b.addSection(".fw_version", 0x3DC010, {30, 40, 10, 20});
  return b.build();
}

// An image without section headers: one loadable segment at 0x108010.
std::string segmentsOnly() {
  ElfBuilder b(false, false);
  b.sectionHeaders = false;
  b.addSegment({kLoad, b.place({9, 0, 1, 0}), 0x20000000, 0x108010, 4});
  return b.build();
}

std::string covering() {
  ElfBuilder b(false, false);
  b.addSection(".rodata", 0x81F00, filled(0x1100, 0));
  return b.build();
}

// 64-bit, with a section of 4 GiB in a hole before the version's.
ElfBuilder sparse() {
  ElfBuilder b(true, false, 183 /* AArch64 */);
  const uint64_t big = uint64_t{4} << 30;
  b.addSection(sectionEntry(".big", kProgBits, kAlloc, 0x10000000, b.placeHole(big), big));
  b.addSection(".fw_version", 0x82000, {3, 4, 1, 2});
  return b;
}

const std::string kElf1234 = cortexM(0x82000, {3, 4, 1, 2}).build();
const std::string kShort = cortexM(0x86000, filled(16, 0)).build();
// Cut inside its section header table.
const std::string kCut = kElf1234.substr(0, cortexM(0x82000, {3, 4, 1, 2}).sectionTableOffset());
const std::string kCutReason =
    "the section header table (4 entries of 40 bytes at offset " + std::to_string(kCut.size()) +
    ") runs past the end of the file (" + std::to_string(kCut.size()) + " bytes)";

// The version at 0x82000 in a section after one at 0x108010, each loaded
// where it stands; `sections`: with section headers.
std::string outOfAddressOrder(bool sections) {
  ElfBuilder b(false, false);
  b.loadSection(b.addSection(".vb", 0x108010, {7, 8, 5, 6}), 0x108010);
  b.loadSection(b.addSection(".va", 0x82000, {3, 4, 1, 2}), 0x82000);
  b.sectionHeaders = sections;
  return b.build();
}

// Sections whose names hold a terminal's escape sequences and bytes that
// are no UTF-8.
std::string hostileNames(bool withVersion) {
  ElfBuilder b(false, false);
  b.addSection(".v\x1b]0;owned\x07", 0x86008, {1, 2});
  if (withVersion) b.addSection("\xff.ver\xc3\xa9", 0x82000, {3, 4, 1, 2});
  return b.build();
}

// 2^28 section headers, their count in section 0, in a sparse file of
// 16 GiB.
ElfBuilder hugeTable() {
  ElfBuilder b(true, false);
  Bytes first(64, 0);
  first[35] = 0x10;  // sh_size: 2^28, little-endian
  const uint64_t table = b.place(first);
  b.placeHole((uint64_t{1} << 34) - 64);
  b.sectionHeaders = false;
  b.fields.shoff = table;
  b.fields.shnum = 0;
  return b;
}

// One file of the scratch directory: its bytes, or a builder that writes it
// with its holes.
struct Entry {
  std::string name;
  std::string content;
  ElfBuilder (*sparse)() = nullptr;
};

struct ElfCase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::string> args;
  std::string out;  // with "\n" line ends
  int exitCode;
  std::string err;  // with "\n" line ends
};

void PrintTo(const ElfCase& c, std::ostream* os) { *os << c.name; }

const ElfCase kCases[] = {
    {"ExtensionsInAnyCase",
     {{"a.elf", kElf1234}, {"B.AXF", wide()}, {"c.Elf", segmentsOnly()}},
     {"a.elf", "B.AXF", "c.Elf"},
     "\nVersion: 1.2.3.4     - a.elf\nVersion: 10.20.30.40 - B.AXF\n"
     "Version: 1.0.9.0     - c.Elf\n",
     0, ""},
    // Without arguments, fwver reads *.srec and *.sbin only.
    {"NoArgumentsReadsNoElf", {{"a.elf", kElf1234}}, {}, "", 0, ""},
    {"Wildcard", {{"a.elf", kElf1234}, {"b.axf", wide()}}, {"*.elf", "*.AXF"},
     "\nVersion: 1.2.3.4     - a.elf\nVersion: 10.20.30.40 - b.axf\n", 0, ""},
    {"VerboseReasons",
     {{"short.elf", kShort}, {"cover.elf", covering()}, {"blob.elf", "S00600004844521B\n"},
      {"cut.axf", kCut}, {"empty.elf", ""}, {"a.elf", kElf1234}},
     {"-v", "short.elf", "cover.elf", "blob.elf", "cut.axf", "empty.elf", "a.elf"},
     "\nVersion: 1.2.3.4 - a.elf\n", 0,
     "short.elf: the section .fw_version at 0x86000 (offset 520) has 16 data bytes; the "
     "version is read from data bytes 16-19 (0x86010-0x86013), so it needs 20\n"
     "cover.elf: the section .rodata spans 0x81F00-0x82FFF and covers 0x82000, but a version "
     "record must start there\n"
     "blob.elf: not an ELF file\n"
     "cut.axf: " + kCutReason + "\n"
     "empty.elf: the file is empty\n"},
    {"Json",
     {{"a.elf", kElf1234}, {"s.axf", segmentsOnly()}, {"short.elf", kShort}},
     {"--json", "a.elf", "s.axf", "short.elf"},
     "{\"name\":\"a.elf\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
     "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"offset\":520,\"section\":\".fw_version\"}\n"
     "{\"name\":\"s.axf\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":\"1.0.9.0\","
     "\"numbers\":[1,0,9,0],\"address\":\"0x108010\",\"offset\":512}\n"
     "{\"name\":\"short.elf\",\"kind\":\"elf\",\"outcome\":\"no_version\",\"reason\":\"the "
     "section .fw_version at 0x86000 (offset 520) has 16 data bytes; the version is read from "
     "data bytes 16-19 (0x86010-0x86013), so it needs 20\",\"reason_code\":\"short_record\"}\n",
     0, ""},
    {"CheckOneWithoutVersion", {{"a.elf", kElf1234}, {"cut.elf", kCut}},
     {"--check", "a.elf", "cut.elf"}, "\nVersion: 1.2.3.4 - a.elf\n", 1, ""},
    // Records in load-address order, as objcopy writes them: with and
    // without section headers.
    {"LowestAddressFirst",
     {{"v.elf", outOfAddressOrder(true)}, {"stripped.elf", outOfAddressOrder(false)}},
     {"--json", "v.elf", "stripped.elf"},
     "{\"name\":\"v.elf\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
     "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"offset\":520,\"section\":\".va\"}\n"
     "{\"name\":\"stripped.elf\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":"
     "\"1.2.3.4\",\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"offset\":520}\n",
     0, ""},
    // A section's name from the file never reaches a terminal raw.
    {"SectionNamesShownSafely",
     {{"short.elf", hostileNames(false)}, {"v.elf", hostileNames(true)}},
     {"-v", "short.elf", "v.elf"}, "\nVersion: 1.2.3.4 - v.elf\n", 0,
     "short.elf: the section .v\\x1B]0;owned\\x07 at 0x86008 (offset 512) has 2 data bytes; "
     "the version is read from data bytes 0-3 (0x86008-0x8600B), so it needs 4\n"},
    {"SectionNamesInJson", {{"v.elf", hostileNames(true)}}, {"--json", "v.elf"},
     "{\"name\":\"v.elf\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
     "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"offset\":520,\"section\":"
     "\"\xEF\xBF\xBD.ver\xc3\xa9\",\"section_hex\":\"ff2e766572c3a9\"}\n",
     0, ""},
    {"HugeSectionTableRefusedAtOnce", {{"huge.elf", "", hugeTable}}, {"-v", "--check", "huge.elf"},
     "", 1,
     "huge.elf: the section header table holds 268435456 entries; fwver reads at most "
     "16777216\n"},
    {"Sparse4GiBSection", {{"big.elf", "", sparse}}, {"--json", "big.elf"},
     "{\"name\":\"big.elf\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
     "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"offset\":" +
         std::to_string(sparse().section(2).offset) + ",\"section\":\".fw_version\"}\n",
     0, ""},
};

class FwverElfE2ETest : public ::testing::TestWithParam<ElfCase> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/fwver-elf-e2e-XXXXXX";
    root_ = mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(root_); }

  ProcessResult run(const std::vector<std::string>& args) {
    return runProgramUnderTest(args, root_);
  }

  std::string root_;
};

TEST_P(FwverElfE2ETest, WritesExactlyTheReport) {
  const ElfCase& c = GetParam();
  for (const Entry& entry : c.entries) {
    const std::string path = root_ + "/" + entry.name;
    if (entry.sparse) {
      entry.sparse().writeTo(path);
    } else {
      std::ofstream(path, std::ios::binary) << entry.content;
    }
  }
  const ProcessResult result = run(c.args);
  SCOPED_TRACE(endOf(result));
  EXPECT_EQ(result.out, withPlatformLineEnds(c.out));
  EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
  EXPECT_EQ(result.exitCode, c.exitCode);
  // Only the tables and the version's bytes are read, whatever the file's
  // size. (Wine's own footprint would hide the tool's.)
  if (!targetIsWindows()) {
    EXPECT_LT(result.maxResidentKiB, 16 * 1024 * FWVER_MEMORY_FACTOR);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FwverElfE2ETest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
