// Runs the built fwver in a scratch directory and compares the exact bytes
// of its standard output and its exit code. FWVER_EXE names the program. A
// Windows build (a name ending in ".exe") runs under wine; each "\n" is then
// expected as "\r\n", as Windows text mode writes it. The cases of one
// platform only stand in suites of their own (PosixCases, WindowsCases,
// PosixE2ETest), which the test listing of the other leaves out
// (cmake/tests.cmake).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"

namespace {

namespace fs = std::filesystem;

// Which platforms a case holds on.
enum class On { kBoth, kPosix, kWindows };

// One entry of the scratch directory.
struct Entry {
  enum class Kind { kFile, kDirectory, kFifo, kSparse, kLongLine, kLink };
  Kind kind;
  std::string name;
  std::string content;  // kSparse: written after the holes; kLink: the target
  uint64_t holeSize = 0;
  int holes = 0;
};

Entry file(std::string name, std::string content) {
  return {Entry::Kind::kFile, std::move(name), std::move(content)};
}
Entry directory(std::string name) { return {Entry::Kind::kDirectory, std::move(name), ""}; }
Entry fifo(std::string name) { return {Entry::Kind::kFifo, std::move(name), ""}; }
Entry link(std::string name, std::string target) {
  return {Entry::Kind::kLink, std::move(name), std::move(target)};
}
// A file that starts with a line of `size` characters, then `rest`; made
// as it is written, so that the table of cases stays small.
Entry longLine(std::string name, uint64_t size, std::string rest) {
  return {Entry::Kind::kLongLine, std::move(name), std::move(rest), size};
}
// A ".sbin" of `holes` records whose data are holes of `holeSize` bytes
// each, then `rest`: big on the face of it, and nearly nothing on the disk.
Entry sparse(std::string name, int holes, uint64_t holeSize, std::string rest) {
  return {Entry::Kind::kSparse, std::move(name), std::move(rest), holeSize, holes};
}

struct E2ECase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::string> args;
  std::string out;  // with "\n" line ends
  int exitCode;
  On on;
  std::string err = "";  // standard error, with "\n" line ends
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const E2ECase& c, std::ostream* os) { *os << c.name; }

const std::string kSrec1234 = srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n";
const std::string kSbin1234 = sbinImage({sbinRecord(0x82000, {3, 4, 1, 2})});
const std::string kSbinWide = sbinImage({sbinRecord(0x3DC010, {30, 40, 10, 20})});
const char kUnknown[] = "Invalid Command Line - unknown file type";
// 16 data bytes at 0x86000, where the version needs 20.
const std::string kSrec86000With16 = srecLine(2, 0x86000, Bytes(16, 0)) + "\n";

// Intel HEX as objcopy writes it (a segment base record, 16 data bytes a
// record) and as srec_cat does (a linear base record).
const std::string kIhexAt86008 =
    ":0200000280007C\n" + ihexLine(0, 0x6008, {3, 4, 1, 2}) + "\n:00000001FF\n";
const std::string kIhexAt3DC010 =
    ":02000004003DBD\n" + ihexLine(0, 0xC010, {30, 40, 10, 20}) + "\n:00000001FF\n";
const std::string kIhex86000With16 =
    ":0200000280007C\n" + ihexLine(0, 0x6000, Bytes(16, 0)) + "\n:00000001FF\n";

// A name of 60 characters behind a directory part of 4040 ("./" repeated):
// the directory can be listed, but the whole name is too long to open.
const std::string kLongDirectory = [] {
  std::string dots;
  for (int i = 0; i < 2020; ++i) dots += "./";
  return dots;
}();
const std::string kLongName = std::string(55, 'n') + ".srec";

// A record of nearly 4 GiB of data, in the hole, then the version record.
const uint32_t kNearly4GiB = 0xFFFFFF00u;

std::vector<E2ECase> cases() {
  return {
      {"NoArgumentsNoImages", {file("notes.txt", "")}, {}, "", 0, On::kBoth},
      {"NoArgumentsSrecBeforeSbin",
       {file("a.sbin", kSbinWide), file("b.srec", kSrec1234)}, {},
       "\nVersion: 1.2.3.4     - b.srec\nVersion: 10.20.30.40 - a.sbin\n", 0, On::kBoth},
      {"NoArgumentsDirectoryNamedSrec",
       {directory("dir.srec"), file("b.srec", kSrec1234)}, {},
       "Unable to open dir.srec\n\nVersion: 1.2.3.4 - b.srec\n", 0, On::kBoth},
      {"NoArgumentsFoldsCase",
       {file("B.SREC", kSrec1234), file("a.srec", kSrec1234)}, {},
       "\nVersion: 1.2.3.4 - a.srec\nVersion: 1.2.3.4 - B.SREC\n", 0, On::kBoth},
      {"UnknownTypeHasNoLineEnd", {file("notes.txt", "")}, {"notes.txt"}, kUnknown, 0,
       On::kBoth},
      {"UnknownTypeThenReport", {file("notes.txt", ""), file("a.srec", kSrec1234)},
       {"notes.txt", "a.srec"}, std::string(kUnknown) + "\nVersion: 1.2.3.4 - a.srec\n",
       0, On::kBoth},
      {"ExtensionsInAnyCase",
       {file("X.SREC", kSrec1234), file("y.Srec", kSrec1234), file("z.SBIN", kSbin1234)},
       {"X.SREC", "y.Srec", "z.SBIN"},
       "\nVersion: 1.2.3.4 - X.SREC\nVersion: 1.2.3.4 - y.Srec\n"
       "Version: 1.2.3.4 - z.SBIN\n",
       0, On::kBoth},
      {"NeitherExtension",
       {file("a.srec.bak", ""), file("a.srec2", ""), file("noext", "")},
       {"a.srec.bak", "a.srec2", "noext"},
       std::string(kUnknown) + kUnknown + kUnknown, 0, On::kBoth},
      {"NoMatchIsSilent", {}, {"missing.srec", "*.sbin", "nodir/*"}, "", 0, On::kBoth},
      {"DirectoryPartIsKept", {directory("sub"), file("sub/a.srec", kSrec1234)},
       {"sub/a.srec", "sub/*.srec"},
       "\nVersion: 1.2.3.4 - sub/a.srec\nVersion: 1.2.3.4 - sub/a.srec\n", 0, On::kBoth},
      // On Windows this also shows that the C run-time start-up left the
      // pattern alone: its own expansion would have found sub/a.srec.
      {"WildcardsInTheDirectoryPartAreLiteral",
       {directory("sub"), file("sub/a.srec", kSrec1234)}, {"s*/a.srec", "su?/*"},
       "", 0, On::kBoth},
      {"BackslashSeparatesOnWindows", {directory("sub"), file("sub/a.srec", kSrec1234)},
       {"sub\\a.srec", "sub\\*"}, "\nVersion: 1.2.3.4 - sub\\a.srec\n"
       "Version: 1.2.3.4 - sub\\a.srec\n", 0, On::kWindows},
      {"BackslashIsANameOnPosix", {file("sub\\a.srec", kSrec1234)}, {"sub\\a.srec"},
       "\nVersion: 1.2.3.4 - sub\\a.srec\n", 0, On::kPosix},
      {"PlainNameIsExactOnPosix", {file("a.srec", kSrec1234)}, {"A.SREC"}, "", 0,
       On::kPosix},
      {"PlainNameAsStoredOnWindows", {file("a.srec", kSrec1234)}, {"A.SREC"},
       "\nVersion: 1.2.3.4 - a.srec\n", 0, On::kWindows},
      {"EveryEntryOfADirectory",
       {file("a.srec", kSrec1234), directory("d"), file("n.txt", ""),
        file("z.sbin", kSbinWide)},
       {"*"},
       std::string(kUnknown) + kUnknown +
           "\nVersion: 1.2.3.4     - a.srec\nVersion: 10.20.30.40 - z.sbin\n",
       0, On::kBoth},
      {"MatchesInUpperCaseOrder",
       {file("_x.srec", kSrec1234), file("a.srec", kSrec1234), file("B.srec", kSrec1234)},
       {"*.srec"},
       "\nVersion: 1.2.3.4 - a.srec\nVersion: 1.2.3.4 - B.srec\nVersion: 1.2.3.4 - _x.srec\n",
       0, On::kBoth},
      {"SameFileTwice", {file("a.srec", kSrec1234)}, {"a.srec", "*.srec"},
       "\nVersion: 1.2.3.4 - a.srec\nVersion: 1.2.3.4 - a.srec\n", 0, On::kBoth},
      {"ReportInOrderOfExamination",
       {file("c.srec", kSrec1234), file("b.sbin", kSbinWide), file("a.srec", kSrec1234)},
       {"c.srec", "*"},
       "\nVersion: 1.2.3.4     - c.srec\nVersion: 1.2.3.4     - a.srec\n"
       "Version: 10.20.30.40 - b.sbin\nVersion: 1.2.3.4     - c.srec\n",
       0, On::kBoth},
      {"FilesWithoutVersionOrUnreadable",
       {file("none.srec", "S9030000FC\n"), file("none.sbin", "xy"), directory("d.sbin")},
       {"none.srec", "none.sbin", "d.sbin"}, "Unable to open d.sbin\n", 0, On::kBoth},
      {"FifoIsNotOpened", {fifo("pipe.srec")}, {"pipe.srec"},
       "Unable to open pipe.srec\n", 0, On::kPosix},
      {"OddNames",
       {file("my image.srec", kSrec1234), file("-v.sbin", kSbin1234)},
       {"my image.srec", "-v.sbin"},
       "\nVersion: 1.2.3.4 - my image.srec\nVersion: 1.2.3.4 - -v.sbin\n", 0, On::kBoth},
      {"NonAsciiName", {file("\xC3\xA9t\xC3\xA9.srec", kSrec1234)}, {"*.srec"},
       "\nVersion: 1.2.3.4 - \xC3\xA9t\xC3\xA9.srec\n", 0, On::kPosix},
      {"Sparse4GiBSbin",
       {sparse("big.sbin", 1, kNearly4GiB,
               sbinRecord(0x108010, {0xFF, 0xFF, 0xFF, 0xFF}))},
       {"big.sbin"}, "\nVersion: 255.255.255.255 - big.sbin\n", 0, On::kBoth},
      {"Sparse8GiBSbin",
       {sparse("huge.sbin", 2, kNearly4GiB, sbinRecord(0x3D8010, {9, 0, 1, 0}))},
       {"huge.sbin"}, "\nVersion: 1.0.9.0 - huge.sbin\n", 0, On::kBoth},
      {"SbinLengthFarPastTheEnd",
       {file("cut.sbin", sbinImage({sbinRecord(0x1000, {1, 2}),
                                    sbinHeader(0x82000, 0xFFFFFFF0)}) + "\x03\x04\x01\x02")},
       {"cut.sbin"}, "", 0, On::kBoth},
      // A version needs its four bytes: the end record that objcopy writes
      // at the start address carries none.
      {"EndRecordAtALocationIsNoVersion",
       {file("end.srec", "S804082000D3\n"), file("v.srec", "S804082000D3\n" + kSrec1234)},
       {"end.srec", "v.srec"}, "\nVersion: 1.2.3.4 - v.srec\n", 0, On::kBoth},
      {"CheckAllFound", {file("a.srec", kSrec1234), file("b.sbin", kSbin1234)},
       {"--check"}, "\nVersion: 1.2.3.4 - a.srec\nVersion: 1.2.3.4 - b.sbin\n", 0,
       On::kBoth},
      {"CheckOneWithoutVersion", {file("a.srec", kSrec1234), file("none.sbin", "xy")},
       {"a.srec", "--check", "none.sbin"}, "\nVersion: 1.2.3.4 - a.srec\n", 1, On::kBoth},
      {"CheckSomethingWentWrong",
       {file("a.srec", kSrec1234), file("none.sbin", "xy"), directory("d.sbin")},
       {"--check", "a.srec", "none.sbin", "d.sbin"},
       "Unable to open d.sbin\n\nVersion: 1.2.3.4 - a.srec\n", 2, On::kBoth},
      {"CheckNoMatch", {file("a.srec", kSrec1234)}, {"--check", "a.srec", "gone.srec"},
       "\nVersion: 1.2.3.4 - a.srec\n", 2, On::kBoth},
      {"CheckUnknownType", {file("notes.txt", "")}, {"--check", "notes.txt"}, kUnknown, 2,
       On::kBoth},
      {"CheckBuiltInPatternsCountAsOne", {file("b.sbin", kSbin1234)}, {"--check"},
       "\nVersion: 1.2.3.4 - b.sbin\n", 0, On::kBoth},
      {"CheckNothingHere", {file("notes.txt", "")}, {"--check"}, "", 2, On::kBoth},
      {"VerboseReasons",
       {file("a.srec", kSrec1234), file("short.srec", kSrec86000With16),
        file("blank.sbin", sbinImage({sbinRecord(0x1000, {1, 2})})), directory("d.srec"),
        file("notes.txt", "")},
       {"-v", "a.srec", "short.srec", "blank.sbin", "d.srec", "notes.txt", "gone.srec"},
       std::string("Unable to open d.srec\n") + kUnknown + "\nVersion: 1.2.3.4 - a.srec\n", 0,
       On::kBoth,
       "short.srec: the record at 0x86000 (line 1) has 16 data bytes; the version is read "
       "from data bytes 16-19 (0x86010-0x86013), so it needs 20\n"
       "blank.sbin: no record starts at a version location (0x82000, 0x86000, 0x86008, "
       "0x108010, 0x3D8010, 0x3DC010)\n"
       "d.srec: is a directory\n"
       "notes.txt: unknown file type: only .srec, .s19, .s28, .s37, .mot, .sx, .sbin, .hex, "
       ".ihex, .ihx, .mcs, .a43, .elf, .axf, .out, .bin, .uf2 and .dfu files are read\n"
       "gone.srec: no such file\n"},
      {"VerboseEveryReason",
       {file("sum.srec", "S20808200003040102C6\n"),
        file("cover.srec", srecLine(2, 0x81FF0, Bytes(32, 0)) + "\n"),
        file("eof.srec", "S00600004844521B\n\x1a" + kSrec1234),
        file("end.srec", "S804082000D3\n"),
        file("cut.sbin", sbinImage({sbinHeader(0x82000, 8)}) + "abc"),
        file("cover.sbin", sbinImage({sbinRecord(0x3D8000, Bytes(17, 0))}))},
       {"--verbose", "*.srec", "*.sbin"}, "", 0, On::kBoth,
       "cover.srec: the record at line 1 spans 0x81FF0-0x8200F and covers 0x82000, but a "
       "version record must start there\n"
       "end.srec: the record at 0x82000 (line 1) has 0 data bytes; the version is read from "
       "data bytes 0-3 (0x82000-0x82003), so it needs 4\n"
       "eof.srec: a byte 0x1A at offset 17 ends the text; the 21 bytes after it are not read\n"
       "sum.srec: 1 line at a version location fails its checksum (line 1)\n"
       "cover.sbin: the record at offset 2 spans 0x3D8000-0x3D8010 and covers 0x3D8010, but "
       "a version record must start there\n"
       "cut.sbin: the record at offset 2 runs past the end of the file\n"},
      {"Json",
       {file("a.srec", kSrec1234), file("b.sbin", kSbinWide), file("none.sbin", "xy"),
        file("notes.txt", "")},
       {"--json", "a.srec", "b.sbin", "none.sbin", "notes.txt", "*.none"},
       "{\"name\":\"a.srec\",\"kind\":\"srec\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
       "\"numbers\":[1,2,3,4],\"address\":\"0x82000\",\"line\":1}\n"
       "{\"name\":\"b.sbin\",\"kind\":\"sbin\",\"outcome\":\"version\",\"version\":\"10.20.30.40\","
       "\"numbers\":[10,20,30,40],\"address\":\"0x3DC010\",\"offset\":2}\n"
       "{\"name\":\"none.sbin\",\"kind\":\"sbin\",\"outcome\":\"no_version\",\"reason\":"
       "\"no record starts at a version location (0x82000, 0x86000, 0x86008, 0x108010, "
       "0x3D8010, 0x3DC010)\",\"reason_code\":\"no_record_at_location\"}\n"
       "{\"name\":\"notes.txt\",\"kind\":null,\"outcome\":\"unknown_type\",\"reason\":"
       "\"unknown file type: only .srec, .s19, .s28, .s37, .mot, .sx, .sbin, .hex, .ihex, .ihx, "
       ".mcs, .a43, .elf, .axf, .out, .bin, .uf2 and .dfu files are read\","
       "\"reason_code\":\"unknown_type\"}\n"
       "{\"name\":\"*.none\",\"kind\":null,\"outcome\":\"no_match\",\"reason\":"
       "\"nothing matches\",\"reason_code\":\"no_match\"}\n",
       0, On::kBoth},
      {"UnknownOption", {file("a.srec", kSrec1234)}, {"a.srec", "-x"}, "", 2, On::kBoth,
       "fwver: unknown option '-x' (fwver --help lists the options)\n"},
      {"DashPatternsThatNameEntries",
       {file("-x.srec", kSrec1234), file("-v", "")}, {"-x.srec", "--", "-v"},
       std::string("\nVersion: 1.2.3.4 - -x.srec\n").insert(0, kUnknown), 0, On::kBoth},
      // Control characters in a name as \xNN; a backslash, a quote and a
      // byte that is not UTF-8 as they are stored.
      {"NamesWithControlCharactersAndBrokenUtf8",
       {file("line\nfeed.srec", kSrec1234), file("tab\t\"quote\\.sbin", kSbin1234),
        file("latin1-\xE9.srec", kSrec1234)},
       {"*"},
       "\nVersion: 1.2.3.4 - latin1-\xE9.srec\nVersion: 1.2.3.4 - line\\x0Afeed.srec\n"
       "Version: 1.2.3.4 - tab\\x09\"quote\\.sbin\n",
       0, On::kPosix},
      // Named plainly: a link to nothing is an entry that cannot be opened;
      // a name under a file or a missing directory matches nothing.
      {"NamedEntriesThatCannotBeOpened",
       {link("dangling.srec", "nowhere.srec"), file("a.srec", kSrec1234)},
       {"-v", "dangling.srec", "a.srec/b.srec", "nodir/c.hex", "a.srec"},
       "Unable to open dangling.srec\n\nVersion: 1.2.3.4 - a.srec\n", 0, On::kPosix,
       "dangling.srec: no such file or directory\na.srec/b.srec: no such file\n"
       "nodir/c.hex: no such file\n"},
      {"UnlistableDirectoryIsTold",
       {link("loop", "loop"), file("a.srec", kSrec1234)},
       {"loop/*", "a.srec/*", "nodir/*", "a.srec"},
       "Unable to search loop/*\n\nVersion: 1.2.3.4 - a.srec\n", 0, On::kPosix},
      // Typed or matched by a wildcard, a name too long to open is told.
      {"NameTooLongToOpen", {file(kLongName, kSrec1234)},
       {kLongDirectory + kLongName, kLongDirectory + "*.srec"},
       "Unable to open " + kLongDirectory + kLongName + "\nUnable to open " +
           kLongDirectory + kLongName + "\n",
       0, On::kPosix},
      // --expect: another version counts as none; a wrong value is refused.
      {"ExpectMatches", {file("a.srec", kSrec1234)}, {"--expect", "1.2.3.4", "a.srec"},
       "\nVersion: 1.2.3.4 - a.srec\n", 0, On::kBoth},
      {"ExpectAnother", {file("a.srec", kSrec1234), file("b.sbin", kSbinWide)},
       {"--expect=1.2.3.4", "-v", "a.srec", "b.sbin"},
       "\nVersion: 1.2.3.4     - a.srec\nVersion: 10.20.30.40 - b.sbin\n", 1, On::kBoth,
       "b.sbin: version 10.20.30.40, expected 1.2.3.4\n"},
      {"ExpectWithTrouble", {file("a.srec", kSrec1234)},
       {"--expect", "1.2.3.4", "a.srec", "gone.srec"}, "\nVersion: 1.2.3.4 - a.srec\n", 2,
       On::kBoth},
      {"ExpectBadValue", {file("a.srec", kSrec1234)}, {"--expect", "1.2.3.256", "a.srec"}, "", 2,
       On::kBoth,
       "fwver: invalid version '1.2.3.256' for --expect: four numbers 0-255 with dots, as "
       "1.2.3.4 (fwver --help lists the options)\n"},
      {"ExpectTwice", {file("a.srec", kSrec1234)},
       {"--expect", "1.2.3.4", "--expect=5.6.7.8", "a.srec"}, "", 2, On::kBoth,
       "fwver: --expect is given twice (fwver --help lists the options)\n"},
      // --location: the chosen locations in place of the built-in ones.
      {"LocationChosen",
       {file("c.srec", srecLine(1, 0x1000, {9, 9, 9, 9, 9, 9, 9, 9, 3, 4, 1, 2}) + "\n"),
        file("a.srec", kSrec1234), file("s.sbin", sbinImage({sbinRecord(0x1000, {0, 0, 0, 0, 0, 0, 0, 0, 30, 40, 10, 20})}))},
       {"-v", "--location", "0x1000+8", "c.srec", "a.srec", "s.sbin"},
       "\nVersion: 1.2.3.4     - c.srec\nVersion: 10.20.30.40 - s.sbin\n", 0, On::kBoth,
       "fwver: version locations: 0x1000+8\n"
       "a.srec: no record starts at a version location (0x1000+8)\n"},
      {"LocationDecimalAndBuiltInRow", {file("a.srec", kSrec1234), file("r.srec", kSrec86000With16)},
       {"--location=532480", "--location", "0x86000+16", "a.srec", "r.srec"},
       "\nVersion: 1.2.3.4 - a.srec\n", 0, On::kBoth},
      {"LocationBadValues", {file("a.srec", kSrec1234)},
       {"--location", "0x82000+65532", "a.srec"}, "", 2, On::kBoth,
       "fwver: --location 0x82000+65532: OFFSET plus the layout's 4 bytes can be at most "
       "65535, so the version's offset can be at most 65531 (fwver --help lists the "
       "options)\n"},
      // An offset that no S2 line carries is the reading's to tell.
      {"LocationBeyondAnSRecordLine", {file("a.srec", kSrec1234)},
       {"-v", "--location", "0x82000+248", "a.srec"}, "", 0, On::kBoth,
       "fwver: version locations: 0x82000+248\n"
       "a.srec: the record at 0x82000 (line 1) has 4 data bytes; the version is read from data "
       "bytes 248-251 (0x820F8-0x820FB), so it needs 252; an S2 line carries at most 251 data "
       "bytes\n"},
      {"LocationTwice", {file("a.srec", kSrec1234)},
       {"--location", "0x82000", "--location", "532480+4", "a.srec"}, "", 2, On::kBoth,
       "fwver: --location 0x82000 is given twice (fwver --help lists the options)\n"},
      {"LocationNotANumber", {}, {"--location", "0x82000+", "--location"}, "", 2, On::kBoth,
       "fwver: invalid location '0x82000+' for --location: ADDRESS or ADDRESS+OFFSET, each hex "
       "with 0x or decimal (fwver --help lists the options)\n"},
      // A cut line, or one with a character that is no hex digit, gives no
      // version, though the checksum would pass.
      {"CutAndDamagedLinesGiveNoVersion",
       {file("cut.srec", "S309000820000304C7"), file("gg.srec", "S30900082000GG040102C7\n")},
       {"-v", "--check", "cut.srec", "gg.srec"}, "", 1, On::kBoth,
       "cut.srec: line 1 is cut short\n"
       "gg.srec: line 1 holds 'G' where a hex digit belongs\n"},
      {"NotSRecordText",
       {file("blob.srec", std::string("\x7f" "ELF\x02\x01\0\0\x1a\x03", 10)),
        file("text.srec", "no record\n")},
       {"-v", "blob.srec", "text.srec"}, "", 0, On::kBoth,
       "blob.srec: a byte 0x1A at offset 8 ends the text before any line starts with 'S'; the "
       "byte after it is not read\n"
       "text.srec: not S-record text: no line starts with 'S'\n"},
      // Options as GNU tools treat them.
      {"UnknownOptionBesideHelp", {}, {"--bogus", "--help"}, "", 2, On::kBoth,
       "fwver: unknown option '--bogus' (fwver --help lists the options)\n"},
      {"UnknownOptionBesideVersion", {}, {"-V", "--bogus"}, "", 2, On::kBoth,
       "fwver: unknown option '--bogus' (fwver --help lists the options)\n"},
      {"UnlistableDashPatternIsASearchFailure", {link("-x", "-x")}, {"-x/*.srec"},
       "Unable to search -x/*.srec\n", 0, On::kPosix},
      // '?' stands for one character of a Windows name, one byte of a POSIX one.
      {"QuestionMarkIsACharacterOnWindows", {file("caf\xC3\xA9.srec", kSrec1234)},
       {"caf?.srec", "caf??.srec"}, "\nVersion: 1.2.3.4 - caf\xC3\xA9.srec\n", 0, On::kWindows},
      {"QuestionMarkIsAByteOnPosix", {file("caf\xC3\xA9.srec", kSrec1234)},
       {"caf?.srec", "caf??.srec"}, "\nVersion: 1.2.3.4 - caf\xC3\xA9.srec\n", 0, On::kPosix},
      // Intel HEX: objcopy's segment bases below 1 MiB, srec_cat's linear ones.
      {"IntelHex",
       {file("a.hex", kIhexAt86008), file("b.IHX", kIhexAt3DC010), file("c.ihex", kIhex86000With16)},
       {"a.hex", "b.IHX", "c.ihex"},
       "\nVersion: 1.2.3.4     - a.hex\nVersion: 10.20.30.40 - b.IHX\n", 0, On::kBoth},
      {"IntelHexExplained", {file("c.ihex", kIhex86000With16), file("t.hex", "text\n")},
       {"-v", "--check", "c.ihex", "t.hex"}, "", 1, On::kBoth,
       "c.ihex: the record at 0x86000 (line 2) has 16 data bytes; the version is read from data "
       "bytes 16-19 (0x86010-0x86013), so it needs 20; objcopy writes Intel HEX records of 16 "
       "data bytes: --by-address reads the version across records, or srec_cat -intel "
       "-Output_Block_Size 32 writes records long enough\n"
       "t.hex: not Intel HEX text: no line starts with ':'\n"},
      {"IntelHexJson", {file("a.hex", kIhexAt86008)}, {"--json", "a.hex"},
       "{\"name\":\"a.hex\",\"kind\":\"ihex\",\"outcome\":\"version\",\"version\":\"1.2.3.4\","
       "\"numbers\":[1,2,3,4],\"address\":\"0x86008\",\"line\":2}\n",
       0, On::kBoth},
      {"SrecWithA100MiBLine",
       {longLine("long.srec", 100 << 20, kSrec1234)},
       {"long.srec"}, "\nVersion: 1.2.3.4 - long.srec\n", 0, On::kBoth},
  };
}

// Parses each line of the file argv[1] as a JSON object with the fields
// every outcome has, and prints each name's bytes (name_hex where the name
// is not UTF-8), sorted, one a line.
const char kJsonCheck[] = R"(
import json, sys
names = []
for line in open(sys.argv[1], "rb").read().decode("utf-8").splitlines():
    o = json.loads(line)
    assert isinstance(o["name"], str) and o["kind"] in ("srec", "sbin", "ihex", "elf", None), o
    assert o["outcome"] in ("version", "no_version", "unable_to_open", "unable_to_read",
                            "unknown_type", "no_match", "search_failed"), o
    if o["outcome"] == "version":
        assert o["version"] == ".".join(map(str, o["numbers"])), o
        assert ("expected" in o) == ("matches" in o), o
        assert "expected" not in o or o["matches"] == (o["version"] == o["expected"]), o
        assert ("line" in o) == (o["kind"] in ("srec", "ihex")) and int(o["address"], 16) > 0, o
    else:
        assert isinstance(o["reason"], str) and o["reason"], o
    raw = bytes.fromhex(o["name_hex"]) if "name_hex" in o else o["name"].encode()
    names.append(raw)
sys.stdout.buffer.write(b"".join(n + b"\n" for n in sorted(names)))
)";

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A line of `size` characters, an S3 line whose data never ends, then
// `rest`.
void writeLongLine(const std::string& path, uint64_t size, const std::string& rest) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(1 << 20, 'F');
  out << "S3";
  for (uint64_t left = size - 2; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << "\n" << rest;
}

// Writes `bytes` at `offset` of the file at `fd`.
void writeAt(int fd, uint64_t offset, const std::string& bytes) {
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
}

// A ".sbin" of `holes` records of `hole` bytes of holes each, then `rest`.
void writeSparse(const std::string& path, int holes, uint64_t hole,
                 const std::string& rest) {
  writeFile(path, sbinImage({}));
  const int fd = open(path.c_str(), O_WRONLY);
  uint64_t offset = 2;
  for (int i = 0; i < holes; ++i) {
    writeAt(fd, offset, sbinHeader(0x1000 + i, static_cast<uint32_t>(hole)));
    offset += 14 + hole;
  }
  writeAt(fd, offset, rest);
  close(fd);
}

class FwverE2ETest : public ::testing::TestWithParam<E2ECase> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/fwver-e2e-XXXXXX";
    root_ = mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(root_); }

  void create(const Entry& entry) {
    const std::string path = root_ + "/" + entry.name;
    switch (entry.kind) {
      case Entry::Kind::kFile: writeFile(path, entry.content); break;
      case Entry::Kind::kDirectory: fs::create_directory(path); break;
      case Entry::Kind::kFifo: mkfifo(path.c_str(), 0644); break;
      case Entry::Kind::kLink: fs::create_symlink(entry.content, path); break;
      case Entry::Kind::kLongLine: writeLongLine(path, entry.holeSize, entry.content); break;
      case Entry::Kind::kSparse:
        writeSparse(path, entry.holes, entry.holeSize, entry.content);
        break;
    }
  }

  ProcessResult run(const std::vector<std::string>& args, const ProcessOptions& options) {
    return runProgramUnderTest(args, root_, options);
  }

  ProcessResult run(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    ProcessOptions options;
    options.stdoutPath = stdoutPath;
    return run(args, options);
  }

  std::string root_;
};

TEST_P(FwverE2ETest, WritesExactlyTheReport) {
  const E2ECase& c = GetParam();
  for (const Entry& entry : c.entries) create(entry);
  const ProcessResult result = run(c.args);
  SCOPED_TRACE(endOf(result));
  EXPECT_EQ(result.out, withPlatformLineEnds(c.out));
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
  // Memory stays small whatever the files hold: gigabyte images and a
  // 100 MiB line among them. (Wine's own footprint would hide the tool's.)
  if (!targetIsWindows()) {
    EXPECT_LT(result.maxResidentKiB, 48 * 1024 * FWVER_MEMORY_FACTOR);
  }
}

// Every line of --json is a JSON object that a real parser takes, whatever
// the case's names hold, and its names give back the bytes of the files'.
TEST_P(FwverE2ETest, JsonParsesLineByLine) {
  const E2ECase& c = GetParam();
  for (const Entry& entry : c.entries) create(entry);
  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const std::string json = root_ + "/../" + fs::path(root_).filename().string() + ".json";
  const ProcessResult result = run(args, json);
  SCOPED_TRACE(endOf(result));
  const ProcessResult parsed = runProcess({"python3", "-c", kJsonCheck, json}, root_);
  fs::remove(json);
  EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
  if (c.on == On::kPosix && std::string(c.name).find("Names") != std::string::npos) {
    std::vector<std::string> names;
    for (const Entry& entry : c.entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    std::string lines;
    for (const std::string& name : names) lines += name + "\n";
    EXPECT_EQ(parsed.out, lines);
  }
  EXPECT_EQ(result.exitCode, c.exitCode);
}

// The cases of the table that hold on `on`.
std::vector<E2ECase> casesOn(On on) {
  std::vector<E2ECase> chosen;
  for (E2ECase& c : cases()) {
    if (c.on == on) chosen.push_back(std::move(c));
  }
  return chosen;
}

std::string caseName(const ::testing::TestParamInfo<E2ECase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, FwverE2ETest, ::testing::ValuesIn(casesOn(On::kBoth)), caseName);
INSTANTIATE_TEST_SUITE_P(PosixCases, FwverE2ETest, ::testing::ValuesIn(casesOn(On::kPosix)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(WindowsCases, FwverE2ETest,
                         ::testing::ValuesIn(casesOn(On::kWindows)), caseName);

TEST_F(FwverE2ETest, HelpAndVersion) {
  const ProcessResult version = run({"--version"});
  EXPECT_EQ(version.out, withPlatformLineEnds("fwver " FWVER_VERSION "\n")) << endOf(version);
  EXPECT_EQ(version.exitCode, 0) << endOf(version);
  const ProcessResult help = run({"-h"});
  EXPECT_EQ(help.out.rfind("Usage: fwver [OPTION]... [PATTERN]...", 0), 0u)
      << help.out << endOf(help);
  EXPECT_EQ(help.exitCode, 0) << endOf(help);
}

TEST_F(FwverE2ETest, FailedWriteOfStandardOutputIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  writeFile(root_ + "/a.srec", kSrec1234);
  const ProcessResult result = run({}, "/dev/full");
  SCOPED_TRACE(endOf(result));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err, "");
}

// With -v the notes are part of the report: a failed standard error fails
// the run, as a failed standard output does. Without -v nothing is written
// there, and nothing fails.
TEST_F(FwverE2ETest, FailedWriteOfStandardErrorFailsAVerboseRun) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  writeFile(root_ + "/blank.sbin", sbinImage({sbinRecord(0x1000, {1, 2})}));
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {{{"-v", "blank.sbin"}, 1}, {{"-v", "--check", "blank.sbin"}, 2},
               {{"blank.sbin"}, 0}};
  for (const auto& c : cases) {
    ProcessOptions options;
    options.stderrPath = "/dev/full";
    const ProcessResult result = run(c.args, options);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << ": " << endOf(result);
  }
}

// FWVER_THREADS that is no number from 1 to 1024 is told in one line on
// standard error; the run is as without it. A number is taken silently.
TEST_F(FwverE2ETest, ThreadSettingThatIsNoNumberIsTold) {
  writeFile(root_ + "/a.srec", kSrec1234);
  for (const char* setting : {"abc", "0", "2000"}) {
    ProcessOptions options;
    options.environment = {std::string("FWVER_THREADS=") + setting};
    const ProcessResult result = run({"a.srec"}, options);
    EXPECT_EQ(result.out, withPlatformLineEnds("\nVersion: 1.2.3.4 - a.srec\n"));
    EXPECT_EQ(result.exitCode, 0);
    const std::string start = std::string("fwver: FWVER_THREADS=") + setting +
                              " is not a number from 1 to 1024; using ";
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
    const std::string rest = result.err.substr(std::min(start.size(), result.err.size()));
    EXPECT_EQ(rest.find_first_not_of("0123456789"), rest.find(" thread")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  ProcessOptions options;
  options.environment = {"FWVER_THREADS=100"};
  EXPECT_EQ(run({"a.srec"}, options).err, "");
}

// The checks that hold on a POSIX system only.
class PosixE2ETest : public FwverE2ETest {};

// A closed pipe ends fwver as it ends other Unix tools: quietly, by SIGPIPE.
// Where SIGPIPE is ignored, the write fails instead, and fwver says so.
TEST_F(PosixE2ETest, ClosedPipeEndsTheRunBySigpipeUnlessIgnored) {
  writeFile(root_ + "/a.srec", kSrec1234);
  ProcessOptions options;
  options.stdoutClosedPipe = true;
  const ProcessResult killed = runProcess({programUnderTest()}, root_, options);
  EXPECT_EQ(killed.signal, SIGPIPE) << endOf(killed);
  EXPECT_EQ(killed.exitCode, -1) << endOf(killed);
  EXPECT_EQ(killed.err, "");

  options.ignoreSigpipe = true;
  const ProcessResult told = runProcess({programUnderTest()}, root_, options);
  EXPECT_EQ(told.signal, 0) << endOf(told);
  EXPECT_EQ(told.exitCode, 1) << endOf(told);
  EXPECT_EQ(told.err, "fwver: error writing standard output\n");
}

}  // namespace
