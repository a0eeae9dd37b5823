// Measures fwver on S-record and other images beside `wc -l`, `cat` and
// reference reads of the benchmark's own on the same files, in the same
// run, and reports the times and their ratios.
//
//   srec_bench [--fail-on-goals] PATH_TO_FWVER [MEGABYTES] [RUNS] [LARGE_MEGABYTES]
//
// Writes to a scratch directory, warms the page cache, then runs the
// commands of each comparison in turn RUNS (default 11) times, deleting
// each large file once its comparisons are done:
//   - a MEGABYTES (default 200) image with 16 data bytes a line and the
//     version in its last line: fwver, fwver on one thread
//     (FWVER_THREADS=1), wc -l, cat;
//   - the same image with two --location values, against the built-in
//     locations; read with --by-address, against the plain run; and read
//     from a pipe (cat | fwver -), against the pipe written to a file
//     (cat | cat > copy);
//   - an image of the same size in which every line passes the quick look
//     (its low address digits are a location's, its address is not): the
//     worst case, with fwver, wc -l and cat;
//   - an image of the same size whose data spell a location's low digits:
//     fwver, wc -l, cat;
//   - an image of the same size whose every line starts at 0x82000 and
//     fails its checksum: fwver, wc -l, cat;
//   - an image of the same size without a version, read plainly, with -v
//     and with --json: the explained readings against the plain one;
//   - an Intel HEX image of the same size: fwver, wc -l, cat, and with
//     --by-address against the plain run; and one without a version,
//     plainly, with -v and with --json;
//   - a UF2 image of the same size, blocks of 256 payload bytes, the
//     version in its last block: fwver, wc -l, cat;
//   - a 64-bit ELF file whose 4 GiB section is a hole of a sparse file, the
//     version in a small section after it: fwver's time and most memory;
//     the same for a raw binary of 4 GiB, a hole but for the version at
//     0xFFFFFF00, read with --location 0xFFFFFF00;
//   - a MEGABYTES memory image of pseudo-random bytes with an MCUboot
//     image, an ESP-IDF application descriptor and bare magics planted in
//     it, as a raw binary and as Intel HEX (at most 3 runs), read with
//     --scan: fwver, cat, and fwver's most memory; its every report must
//     name the planted headers and no other; and the .hex with --digest
//     against sha256sum of the .bin, whose digest every run must give;
//   - 64-bit ELF files of a million section headers (64 MB), the version's
//     the last, the others null entries in a hole, or sections that take
//     no memory: fwver, cat; and one whose every section holds the
//     version's field, read with --by-address: fwver's time and most memory;
//   - a LARGE_MEGABYTES (default 1024, 0 skips these) S-record image like
//     the first: fwver, wc -l, cat; then fwver with FWVER_THREADS=2 and =1
//     against reading the file on two threads and on one, each thread
//     reading every other 1 MiB block with pread and counting its line
//     feeds; and ".sbin" images of that size of 16-byte and of 256-byte
//     records, the version in the last record: fwver, wc -l, cat;
//   - 30,000 small images, 15,000 ".srec" and 15,000 ".sbin", read by fwver
//     without arguments (every *.srec and *.sbin of the directory) and by
//     cat naming them all; then fwver naming the 15,000 ".srec" images
//     against opening, reading whole and closing each of them on as many
//     threads as fwver examines files on by default: in a process of its
//     own given the same names, as fwver is (srec_bench --read-files), the
//     goal's reference, and in this process, with no start of its own.
// Then prints one table of every case: fwver's median, what it is measured
// against, the ratio, the goal and whether it is met. The exit status is 1
// when a version went missing or a reference read miscounted, else, with
// --fail-on-goals, 3 when a goal is missed, else 0: a missed goal alone
// is reported, not failed, as a shared machine's slow spell would fail it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/goal_table.h"
#include "bench/line_feeds.h"
#include "bench/reference_reads.h"
#include "bench/scan_image.h"
#include "bench/timed_turns.h"
#include "testing/elf_builder.h"
#include "testing/process.h"

namespace {

// What the command line asks for.
struct Settings {
  std::string fwver;  // the program measured, as an absolute path
  std::string self;   // this program, as an absolute path
  uint64_t megabytes = 200;
  int runs = 11;
  uint64_t large = 1024;  // 0: no large images
  bool failOnGoals = false;
};

// The rows of the closing table, in the order of the cases.
std::vector<GoalRow> summary;

double mibOf(uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// How many lines of fwver's report, run with `args` in `dir`, give the
// version.
int versionLines(const std::string& fwver, std::vector<std::string> args, const std::string& dir) {
  args.insert(args.begin(), fwver);
  const std::string out = runProcess(args, dir).out;
  int lines = 0;
  for (size_t at = out.find(kVersionText); at != std::string::npos;
       at = out.find(kVersionText, at + 1)) {
    ++lines;
  }
  return lines;
}

// Prints whether fwver's report, run with `args` in `dir`, gives the
// version as the image was built: once when `hasVersion`, else never; and
// returns whether it does.
bool reportAsBuilt(const std::string& fwver, const std::vector<std::string>& args,
                   const std::string& dir, bool hasVersion) {
  const int found = versionLines(fwver, args, dir);
  if (hasVersion) {
    std::printf("report: %s\n", found == 1 ? "version found" : "VERSION MISSING");
    return found == 1;
  }
  std::printf("report: %s\n", found == 0 ? "no version, as built" : "A VERSION WHERE NONE IS");
  return found == 0;
}

// A comparison of fwver with wc -l and cat on one large image: its title,
// its name in the table, its goals for fwver / cat and fwver / wc -l (0:
// none), whether fwver runs on one thread too, and whether the image holds
// the version.
struct ImageCase {
  std::string title;
  std::string name;
  double catGoal = 0, wcGoal = 0;
  bool oneThread = false;
  bool hasVersion = true;
};

// Compares fwver, and `oneThread` fwver with FWVER_THREADS=1, with wc -l
// and cat on the image `file` in `dir`, and adds its rows to the table;
// false when fwver's report is not as the image was built.
bool compareOnImage(const ImageCase& image, const std::string& fwver, const std::string& dir,
                    const std::string& file, double mib, int runs) {
  warmUp({"cat", file}, dir);
  std::vector<Timed> commands = {{"fwver", {fwver, file}, {}}};
  if (image.oneThread) commands.push_back({"fwver/1", {fwver, file}, {}, {"FWVER_THREADS=1"}});
  commands.push_back({"wc -l", {"wc", "-l", file}, {}});
  commands.push_back({"cat", {"cat", file}, {}});
  takeTurns(commands, dir, runs);
  report(image.title, mib, commands);
  const double fwverTime = medianOf(commands, "fwver");
  const double cat = medianOf(commands, "cat"), wc = medianOf(commands, "wc -l");
  summary.push_back({image.name, fwverTime, "cat", cat, image.catGoal});
  summary.push_back({"", fwverTime, "wc -l", wc, image.wcGoal});
  if (image.oneThread) {
    const double oneThread = medianOf(commands, "fwver/1");
    summary.push_back({"  on one thread (FWVER_THREADS=1)", oneThread, "cat", cat});
    summary.push_back({"", oneThread, "wc -l", wc});
  }
  return reportAsBuilt(fwver, {file}, dir, image.hasVersion);
}

// Times fwver plainly, with -v and with --json on `what`, the image `file`
// in `dir` that has no version, and adds the explained readings' rows,
// named after `label`, with `goal` for their ratio to the plain one; false
// when an explained reading finds a version.
bool compareDetail(const std::string& what, const std::string& label, double goal,
                   const std::string& fwver, const std::string& dir, const std::string& file,
                   double mib, int runs) {
  warmUp({"cat", file}, dir);
  std::vector<Timed> commands = {{"-v", {fwver, "-v", file}, {}},
                                 {"--json", {fwver, "--json", file}, {}},
                                 {"plain", {fwver, file}, {}}};
  takeTurns(commands, dir, runs);
  report("explained readings of " + what + " without a version, against the plain one", mib,
         commands);
  const double plain = median(commands[2].times);
  std::printf("--json / plain: %.2f median\n", median(commands[1].times) / plain);
  summary.push_back({label + ", -v", median(commands[0].times), "plain", plain, goal});
  summary.push_back({label + ", --json", median(commands[1].times), "plain", plain, goal});
  return reportAsBuilt(fwver, {"-v", file}, dir, false);
}

// Times fwver at the built-in locations and at two chosen ones, on the
// image `file` in `dir` whose version is at 0x82000, and adds its row,
// named `label`; false when the chosen locations miss the version.
bool compareLocations(const std::string& label, const std::string& fwver, const std::string& dir,
                      const std::string& file, double mib, int runs) {
  const std::vector<std::string> chosen = {"--location", "0x82000", "--location", "0x1234ABCD+8",
                                           file};
  std::vector<std::string> withLocations = chosen;
  withLocations.insert(withLocations.begin(), fwver);
  warmUp({"cat", file}, dir);
  std::vector<Timed> commands = {{"--location", withLocations, {}},
                                 {"built-in", {fwver, file}, {}}};
  takeTurns(commands, dir, runs);
  report("two chosen locations, against the built-in ones", mib, commands);
  summary.push_back({label, median(commands[0].times), "built-in", median(commands[1].times)});
  return reportAsBuilt(fwver, chosen, dir, true);
}

// Times `argv` (fwver on a large sparse file in `dir`) and adds its time
// and its most memory, each with its goal (`goal` seconds, 8 MiB), to the
// table as `label`; false when the version is missing.
bool timeSparseRead(const std::string& label, const std::vector<std::string>& argv,
                    const std::string& dir, int runs, double goal = 0.020) {
  std::vector<double> times;
  long mostKiB = 0;
  bool found = true;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = runProcess(argv, dir);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
    mostKiB = std::max(mostKiB, result.maxResidentKiB);
    found &= result.out.find(kVersionText) != std::string::npos;
  }
  std::printf("\n%s: %d runs\n", label.c_str(), runs);
  std::printf("fwver : best %.1f ms, median %.1f ms, most memory %.1f MiB\n", 1000 * best(times),
              1000 * median(times), mostKiB / 1024.0);
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  summary.push_back({label, median(times), "", 0, goal});
  summary.push_back({"  its most memory", mostKiB / 1024.0, "", 0, 8, "MiB"});
  return found;
}

// Times fwver --by-address against the plain run on the image `file` in
// `dir`, whose version is at 0x82000, and adds its row, named `label`, with
// its goal; false when the reading by address misses the version.
bool compareByAddress(const std::string& label, const std::string& fwver, const std::string& dir,
                      const std::string& file, double mib, int runs) {
  warmUp({"cat", file}, dir);
  std::vector<Timed> commands = {{"--by-address", {fwver, "--by-address", file}, {}},
                                 {"plain", {fwver, file}, {}}};
  takeTurns(commands, dir, runs);
  report("read by address, against the plain run", mib, commands);
  summary.push_back({label, median(commands[0].times), "plain", median(commands[1].times), 1.2});
  return reportAsBuilt(fwver, {"--by-address", file}, dir, true);
}

// Times fwver reading the image `file` in `dir` from a pipe (cat FILE |
// fwver -) against the pipe written to a file (cat FILE | cat > copy), the
// work that holding standard input in a temporary file takes, and adds its
// row, named `label`; false when the version is missing.
bool compareStandardInput(const std::string& label, const std::string& fwver,
                          const std::string& dir, const std::string& file, double mib, int runs) {
  const std::string piped = "cat '" + file + "' | '" + fwver + "' -";
  warmUp({"cat", file}, dir);
  std::vector<Timed> commands = {{"cat | fwver -", {"sh", "-c", piped + " > /dev/null"}, {}},
                                 {"cat | cat", {"sh", "-c", "cat '" + file + "' | cat > copy"}, {}}};
  takeTurns(commands, dir, runs);
  std::filesystem::remove(dir + "/copy");
  report("standard input through a pipe, against the pipe written to a file", mib, commands);
  summary.push_back({label, median(commands[0].times), "cat | cat > file",
                     median(commands[1].times)});
  const std::string out = runProcess({"sh", "-c", piped}, dir).out;
  const bool found = out.find(kVersionText) != std::string::npos;
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  return found;
}

// Times fwver on a 64-bit ELF file in `dir` whose 4 GiB section is a hole
// of a sparse file, the version in a small section at 0x82000 after it.
bool timeSparseElf(const std::string& fwver, const std::string& dir, int runs) {
  ElfBuilder elf(true, false, 183 /* AArch64 */);
  const uint64_t big = uint64_t{4} << 30;
  elf.addSection(sectionEntry(".big", elf_values::kProgBits, elf_values::kAlloc, 0x10000000,
                              elf.placeHole(big), big));
  elf.addSection(".fw_version", 0x82000, kVersionData);
  elf.writeTo(dir + "/big.elf");
  const bool found = timeSparseRead("ELF, a 4 GiB section a hole", {fwver, "big.elf"}, dir, runs);
  std::filesystem::remove(dir + "/big.elf");
  return found;
}

// Times fwver on a raw binary of 4 GiB in `dir`, a hole but for the
// version at 0xFFFFFF00.
bool timeSparseBin(const std::string& fwver, const std::string& dir, int runs) {
  const std::string path = dir + "/big.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(0xFFFFFF00);
    out.write(reinterpret_cast<const char*>(kVersionData.data()), 4);
  }
  std::filesystem::resize_file(path, uint64_t{4} << 30);
  const bool found = timeSparseRead("4 GiB .bin, --location 0xFFFFFF00",
                                    {fwver, "--location", "0xFFFFFF00", "big.bin"}, dir, runs);
  std::filesystem::remove(path);
  return found;
}

// Times fwver --scan against cat on the image `file` in `dir`, in `runs`
// turns, and adds its rows, named `label`: its time, and its most memory
// with its goal. fwver runs as timeSparseRead runs it, so that every run's
// report is checked and its memory measured; false when a report is not
// `planted`'s components ("NAME VERSION", by address) alone, or fwver fails.
bool compareScan(const std::string& label, const std::string& fwver, const std::string& dir,
                 const std::string& file, const std::vector<std::string>& planted, int runs) {
  const double mib = mibOf(std::filesystem::file_size(dir + "/" + file));
  long mostKiB = 0;
  bool asPlanted = true;
  std::vector<std::string> found;
  const auto scan = [&] {
    const ProcessResult result = runProcess({fwver, "--scan", file}, dir);
    mostKiB = std::max(mostKiB, result.maxResidentKiB);
    found = reportedComponents(result.out);
    asPlanted &= result.exitCode == 0 && result.err.empty() && found == planted;
  };
  warmUp({"cat", file}, dir);
  std::vector<Timed> commands = {inProcess("fwver", scan), {"cat", {"cat", file}, {}}};
  takeTurns(commands, dir, runs);
  report("--scan of " + file + ", its headers planted in pseudo-random bytes", mib, commands);
  std::printf("fwver : most memory %.1f MiB\n", mostKiB / 1024.0);
  std::printf("report: %s\n", asPlanted ? "the planted headers, and no other" : "NOT AS PLANTED:");
  if (!asPlanted) {
    for (const std::string& component : found) std::printf("  %s\n", component.c_str());
  }
  summary.push_back({label, medianOf(commands, "fwver"), "cat", medianOf(commands, "cat")});
  summary.push_back({"  its most memory", mostKiB / 1024.0, "", 0, 64, "MiB"});
  return asPlanted;
}

// Times fwver --digest on `file` in `dir` against sha256sum of `binary`,
// the same memory as a raw binary, in `runs` turns, and adds its row,
// named `label`, with the goal of a digest on the pool; false when a
// digest fwver gives is not sha256sum's.
bool compareDigest(const std::string& label, const std::string& fwver, const std::string& dir,
                   const std::string& file, const std::string& binary, int runs) {
  const double mib = mibOf(std::filesystem::file_size(dir + "/" + file));
  const std::string line =
      "Digest: sha256:" + runProcess({"sha256sum", binary}, dir).out.substr(0, 64) + " - " + file;
  bool same = true;
  const auto digest = [&] {
    const ProcessResult result = runProcess({fwver, "--digest", file}, dir);
    same &= result.exitCode == 0 && result.out.find(line) != std::string::npos;
  };
  warmUp({"sha256sum", binary}, dir);
  std::vector<Timed> commands = {inProcess("fwver", digest),
                                 {"sha256sum", {"sha256sum", binary}, {}}};
  takeTurns(commands, dir, runs);
  report("--digest of " + file + " against sha256sum of its bytes as a raw binary", mib,
         commands);
  std::printf("digest: %s\n", same ? "sha256sum's" : "NOT sha256sum's");
  summary.push_back(
      {label, medianOf(commands, "fwver"), "sha256sum", medianOf(commands, "sha256sum"), 1.3});
  return same;
}

// The most turns of the --scan case of Intel HEX.
constexpr int kHexScanRuns = 3;

// The cases of --scan on a memory image of MEGABYTES in `dir`, as a raw
// binary and as Intel HEX; false when a report is not as it was built.
bool runScanCases(const Settings& settings, const std::string& dir) {
  const std::string size = std::to_string(settings.megabytes) + " MiB";
  std::vector<std::string> planted;
  {
    // The memory is given back before fwver runs: a child that runProcess
    // forks would count this process's pages as its own.
    const ScanImage image = scanImage(settings.megabytes);
    planted = image.components;
    std::ofstream(dir + "/scan.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.memory.data()), image.memory.size());
    writeIhexMemory(dir + "/scan.hex", image.memory);
  }
  bool asBuilt = compareScan(size + " .bin, --scan", settings.fwver, dir, "scan.bin", planted,
                             settings.runs);
  // Every record of the .hex is decoded, nearly 3 bytes of text a byte: a
  // run takes many times one of the .bin, and so it is timed fewer times.
  asBuilt &= compareScan(size + " .hex, --scan", settings.fwver, dir, "scan.hex", planted,
                         std::min(settings.runs, kHexScanRuns));
  asBuilt &= compareDigest(size + " .hex, --digest", settings.fwver, dir, "scan.hex", "scan.bin",
                           std::min(settings.runs, kHexScanRuns));
  std::filesystem::remove(dir + "/scan.bin");
  std::filesystem::remove(dir + "/scan.hex");
  return asBuilt;
}

// A 64-bit ELF file of `count` section headers, their count in section 0,
// the last the version's section at 0x82000; the others null entries in a
// hole (`dense` false) or sections that take no memory, written out, or
// (`overVersion`) sections over the version's bytes at 0x82000 too.
ElfBuilder manySections(uint64_t count, bool dense, bool overVersion = false) {
  ElfBuilder elf(true, false, 183 /* AArch64 */);
  const uint64_t version = elf.place(kVersionData);
  const auto field = [](Bytes& entries, size_t at, uint64_t value) {
    for (size_t i = 0; i < 8; ++i) entries[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  const auto section = [&](Bytes& entries, size_t at, uint64_t flags, uint64_t address) {
    field(entries, at + 4, elf_values::kProgBits);
    field(entries, at + 8, flags);
    field(entries, at + 16, address);
    field(entries, at + 24, version);
    field(entries, at + 32, kVersionData.size());
  };
  Bytes first(64, 0), last(64, 0);
  field(first, 32, count);  // sh_size
  section(last, 0, elf_values::kAlloc, 0x82000);
  const uint64_t table = elf.place(first);
  if (dense) {
    Bytes middle((count - 2) * 64, 0);
    const uint64_t flags = overVersion ? elf_values::kAlloc : 0;
    const uint64_t address = overVersion ? 0x82000 : 0;
    for (size_t at = 0; at < middle.size(); at += 64) section(middle, at, flags, address);
    elf.place(middle);
  } else {
    elf.placeHole((count - 2) * 64);
  }
  elf.place(last);
  elf.sectionHeaders = false;
  elf.fields.shoff = table;
  elf.fields.shnum = 0;
  return elf;
}

// Times fwver against cat on an ELF file in `dir` of a million section
// headers, the version's the last, `dense` or in a hole, and adds its row
// with `goal`; false when the version is missing.
bool compareManySections(const std::string& fwver, const std::string& dir, bool dense,
                         double goal, int runs) {
  const ElfBuilder elf = manySections(1000000, dense);
  elf.writeTo(dir + "/many.elf");
  warmUp({"cat", "many.elf"}, dir);
  std::vector<Timed> commands = {{"fwver", {fwver, "many.elf"}, {}},
                                 {"cat", {"cat", "many.elf"}, {}}};
  takeTurns(commands, dir, runs);
  const std::string what = dense ? "sections" : "null headers in a hole";
  report("ELF of a million " + what + ", the version's the last", elf.size() / 1048576.0,
         commands);
  summary.push_back({"ELF, a million " + what, medianOf(commands, "fwver"), "cat",
                     medianOf(commands, "cat"), goal});
  const bool found = reportAsBuilt(fwver, {"many.elf"}, dir, true);
  std::filesystem::remove(dir + "/many.elf");
  return found;
}

// Times fwver --by-address on an ELF file in `dir` of a million sections,
// every one over the version's field: the sections noted must not grow its
// memory; false when the version is missing.
bool timeManyOverVersion(const std::string& fwver, const std::string& dir, int runs) {
  manySections(1000000, true, true).writeTo(dir + "/many.elf");
  warmUp({"cat", "many.elf"}, dir);
  const bool found = timeSparseRead("ELF, a million sections over the version, --by-address",
                                    {fwver, "--by-address", "many.elf"}, dir, runs, 0.3);
  std::filesystem::remove(dir + "/many.elf");
  return found;
}

// Times fwver with FWVER_THREADS=2 and with FWVER_THREADS=1 against the
// reference reads in 1 MiB blocks on two threads and on one, on the image
// `file` in `dir` (`size` in the rows' names), and adds their rows; false
// when a reference read counts other lines than wc -l.
bool compareWithBlockReads(const std::string& size, const std::string& fwver,
                           const std::string& dir, const std::string& file, double mib,
                           int runs) {
  const std::string path = dir + "/" + file;
  uint64_t onTwo = 0, onOne = 0;
  warmUp({"cat", file}, dir);
  std::vector<Timed> commands = {
      {"fwver/2", {fwver, file}, {}, {"FWVER_THREADS=2"}},
      inProcess("read/2", [&] { onTwo = readBlocksCountingLines(path, 2); }),
      {"fwver/1", {fwver, file}, {}, {"FWVER_THREADS=1"}},
      inProcess("read/1", [&] { onOne = readBlocksCountingLines(path, 1); })};
  takeTurns(commands, dir, runs);
  report(std::string("fwver on two threads and on one, against reading 1 MiB blocks with pread ") +
             "and counting line feeds (" + lineFeedCountKind() + ") on as many",
         mib, commands);
  const double read2 = medianOf(commands, "read/2"), read1 = medianOf(commands, "read/1");
  std::printf("fwver/1 / read/1 : %.2f median\n", medianOf(commands, "fwver/1") / read1);
  summary.push_back({size + " .srec, FWVER_THREADS=2", medianOf(commands, "fwver/2"),
                     "pread 1 MiB, 2 threads", read2, 1.25});
  summary.push_back({size + " .srec, FWVER_THREADS=1", medianOf(commands, "fwver/1"),
                     "pread 1 MiB, 1 thread", read1});
  const std::string wcOut = runProcess({"wc", "-l", file}, dir).out;
  const uint64_t lines = std::strtoull(wcOut.c_str(), nullptr, 10);
  const bool right = onTwo == lines && onOne == lines;
  std::printf("reference: %llu and %llu line feeds counted, wc -l %llu: %s\n",
              static_cast<unsigned long long>(onTwo), static_cast<unsigned long long>(onOne),
              static_cast<unsigned long long>(lines),
              right ? "the same" : "REFERENCE MISCOUNTED");
  return right;
}

// Times fwver naming the small images `names` in `dir` against opening,
// reading whole and closing each of them on as many threads as fwver uses,
// in a process started with the same names (`self` --read-files) and in
// this one, and fwver --version, its start and exit alone; adds their
// rows; false when fwver misses a version or a reference reads other
// bytes than the files hold.
bool compareWithFileReads(const std::string& fwver, const std::string& self,
                          const std::string& dir, const std::vector<std::string>& names,
                          int runs) {
  const unsigned threads = usableThreads();
  uint64_t bytes = 0, read = 0;
  for (const std::string& name : names) bytes += std::filesystem::file_size(dir + "/" + name);
  std::vector<std::string> argv = names;
  argv.insert(argv.begin(), fwver);
  std::vector<std::string> readerArgv = names;
  readerArgv.insert(readerArgv.begin(), {self, "--read-files", std::to_string(threads)});
  const std::string reference = "read/" + std::to_string(threads);
  sync();
  std::vector<Timed> commands = {
      {"fwver", argv, {}},
      {reference + " process", readerArgv, {}},
      inProcess(reference, [&] { read = readWholeFiles(dir, names, threads); }),
      {"start", {fwver, "--version"}, {}}};
  takeTurns(commands, dir, runs);
  report(std::to_string(names.size()) + " small .srec images named, against opening, reading " +
             "whole and closing each on " + std::to_string(threads) + " threads",
         mibOf(bytes), commands);
  const std::string label = std::to_string(names.size()) + " small .srec images, named";
  const std::string against = "open+read, " + std::to_string(threads) + " threads";
  summary.push_back({label, median(commands[0].times), against + ", a process",
                     median(commands[1].times), 1.3});
  summary.push_back({"", median(commands[0].times), against + ", in here",
                     median(commands[2].times)});
  summary.push_back({"  fwver --version (start and exit)", median(commands[3].times)});
  const int found = versionLines(fwver, names, dir);
  const std::string readerOut = runProcess(readerArgv, dir).out;
  const uint64_t readByProcess = std::strtoull(readerOut.c_str(), nullptr, 10);
  std::printf("report: %d of %zu versions found\n", found, names.size());
  std::printf("reference: %llu and %llu of %llu bytes read\n",
              static_cast<unsigned long long>(readByProcess), static_cast<unsigned long long>(read),
              static_cast<unsigned long long>(bytes));
  return found == static_cast<int>(names.size()) && read == bytes && readByProcess == bytes;
}

// The cases on S-record images of MEGABYTES in `dir`; false when a report
// is not as an image was built.
bool runSrecCases(const Settings& settings, const std::string& dir) {
  const std::string size = std::to_string(settings.megabytes) + " MiB";
  const auto writeAndCompare = [&](const ImageCase& image, const std::string& file,
                                   const std::function<LineAt(uint32_t)>& lineAt, bool tripping) {
    const double mib = mibOf(writeImage(dir + "/" + file, settings.megabytes, lineAt,
                                        image.hasVersion, tripping));
    const bool asBuilt = compareOnImage(image, settings.fwver, dir, file, mib, settings.runs);
    std::filesystem::remove(dir + "/" + file);
    return asBuilt;
  };
  const double mib = mibOf(writeImage(dir + "/big.srec", settings.megabytes, ordinaryLine));
  bool asBuilt = compareOnImage({"image", size + " .srec image", 0.6, 2.0, true}, settings.fwver,
                                dir, "big.srec", mib, settings.runs);
  asBuilt &= compareLocations(size + " .srec, two --location values", settings.fwver, dir,
                              "big.srec", mib, settings.runs);
  asBuilt &= compareByAddress(size + " .srec, --by-address", settings.fwver, dir, "big.srec", mib,
                              settings.runs);
  asBuilt &= compareStandardInput(size + " .srec on a pipe (-)", settings.fwver, dir,
                                  "big.srec", mib, settings.runs);
  std::filesystem::remove(dir + "/big.srec");
  asBuilt &= writeAndCompare({"worst case, every line passes the quick look",
                              size + " .srec worst case", 0, 2.0},
                             "worst.srec", quickLookLine, false);
  asBuilt &= writeAndCompare({"data that spells a location's low digits",
                              size + " .srec tripping data", 0, 2.0},
                             "tripping.srec", ordinaryLine, true);
  asBuilt &= writeAndCompare({"every line at 0x82000 with a bad checksum",
                              size + " .srec, bad checksums", 0, 2.0, false, false},
                             "bad.srec", badChecksumLine, false);
  const double noneMib =
      mibOf(writeImage(dir + "/none.srec", settings.megabytes, ordinaryLine, false));
  asBuilt &= compareDetail("an image", size + " .srec, no version", 0, settings.fwver, dir,
                           "none.srec", noneMib, settings.runs);
  std::filesystem::remove(dir + "/none.srec");
  return asBuilt;
}

// The cases on Intel HEX images of MEGABYTES in `dir`; false when a report
// is not as an image was built.
bool runHexCases(const Settings& settings, const std::string& dir) {
  const std::string size = std::to_string(settings.megabytes) + " MiB";
  const double hexMib = mibOf(writeIhexImage(dir + "/big.hex", settings.megabytes));
  bool asBuilt = compareOnImage({"Intel HEX image", size + " .hex image"}, settings.fwver, dir,
                                "big.hex", hexMib, settings.runs);
  asBuilt &= compareByAddress(size + " .hex, --by-address", settings.fwver, dir, "big.hex",
                              hexMib, settings.runs);
  std::filesystem::remove(dir + "/big.hex");
  const double noneMib = mibOf(writeIhexImage(dir + "/none.hex", settings.megabytes, false));
  asBuilt &= compareDetail("an Intel HEX image", size + " .hex, no version", 1.2, settings.fwver,
                           dir, "none.hex", noneMib, settings.runs);
  std::filesystem::remove(dir + "/none.hex");
  return asBuilt;
}

// The case of a UF2 image of MEGABYTES in `dir`, its version in its last
// block: every block's header is read; false when the version is missing.
bool runUf2Case(const Settings& settings, const std::string& dir) {
  const std::string size = std::to_string(settings.megabytes) + " MiB";
  const double mib = mibOf(writeUf2Image(dir + "/big.uf2", settings.megabytes));
  const bool asBuilt = compareOnImage({"UF2 image", size + " .uf2 image", 1.0}, settings.fwver,
                                      dir, "big.uf2", mib, settings.runs);
  std::filesystem::remove(dir + "/big.uf2");
  return asBuilt;
}

// The cases on images of LARGE_MEGABYTES in `dir`; false when a report is
// not as an image was built or a reference read miscounted.
bool runLargeCases(const Settings& settings, const std::string& dir) {
  const std::string size = std::to_string(settings.large) + " MiB";
  const double srecMib = mibOf(writeImage(dir + "/large.srec", settings.large, ordinaryLine));
  bool right = compareOnImage({"large image", size + " .srec image", 0.5}, settings.fwver, dir,
                              "large.srec", srecMib, settings.runs);
  right &= compareWithBlockReads(size, settings.fwver, dir, "large.srec", srecMib, settings.runs);
  std::filesystem::remove(dir + "/large.srec");
  for (const uint32_t recordBytes : {16u, 256u}) {
    const std::string records = std::to_string(recordBytes) + "-byte records";
    const double sbinMib = mibOf(writeSbinImage(dir + "/large.sbin", settings.large, recordBytes));
    right &= compareOnImage({".sbin image of " + records, size + " .sbin, " + records,
                             recordBytes == 256 ? 1.0 : 0},
                            settings.fwver, dir, "large.sbin", sbinMib, settings.runs);
    std::filesystem::remove(dir + "/large.sbin");
  }
  return right;
}

// The cases on small images in `dir`; false when fwver misses a version or
// the reference read miscounted.
bool runSmallCases(const Settings& settings, const std::string& dir) {
  std::filesystem::create_directory(dir);
  uint64_t size = 0;
  std::vector<std::string> catSmall = writeSmallImages(dir, 15000, &size);
  std::vector<std::string> srecNames;
  for (const std::string& name : catSmall) {
    if (std::filesystem::path(name).extension() == ".srec") srecNames.push_back(name);
  }
  const int files = static_cast<int>(catSmall.size());
  catSmall.insert(catSmall.begin(), "cat");
  warmUp(catSmall, dir);
  std::vector<Timed> small = {{"fwver", {settings.fwver}, {}}, {"cat", catSmall, {}}};
  takeTurns(small, dir, settings.runs);
  report(std::to_string(files) + " small images (.srec and .sbin), fwver without arguments",
         mibOf(size), small);
  summary.push_back({std::to_string(files) + " small images", median(small[0].times), "cat",
                     median(small[1].times), 0.15});
  const int found = versionLines(settings.fwver, {}, dir);
  std::printf("report: %d of %d versions found\n", found, files);
  return compareWithFileReads(settings.fwver, settings.self, dir, srecNames, settings.runs) &&
         found == files;
}

// Reads the command line into `settings`; false, with a message, when it
// names no program that can run.
bool readCommandLine(int argc, char** argv, Settings* settings) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fail-on-goals") == 0) {
      settings->failOnGoals = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: srec_bench [--fail-on-goals] PATH_TO_FWVER [MEGABYTES] [RUNS] "
                         "[LARGE_MEGABYTES]\n");
    return false;
  }
  // Timing a program that cannot run would measure only its failure.
  struct stat program;
  if (stat(args[0].c_str(), &program) != 0 || !S_ISREG(program.st_mode) ||
      access(args[0].c_str(), X_OK) != 0) {
    std::fprintf(stderr, "srec_bench: %s is not an executable program\n", args[0].c_str());
    return false;
  }
  settings->fwver = std::filesystem::absolute(args[0]).string();
  if (args.size() > 1) settings->megabytes = std::strtoull(args[1].c_str(), nullptr, 10);
  if (args.size() > 2) settings->runs = std::max(1, std::atoi(args[2].c_str()));
  if (args.size() > 3) settings->large = std::strtoull(args[3].c_str(), nullptr, 10);
  return true;
}

// Every case in turn, in `dir`; false when a report is not as an image was
// built or a reference read miscounted.
bool runCases(const Settings& settings, const std::string& dir) {
  bool right = runSrecCases(settings, dir);
  right &= runHexCases(settings, dir);
  right &= runUf2Case(settings, dir);
  right &= timeSparseElf(settings.fwver, dir, settings.runs);
  right &= timeSparseBin(settings.fwver, dir, settings.runs);
  right &= runScanCases(settings, dir);
  right &= compareManySections(settings.fwver, dir, false, 1.0, settings.runs);
  right &= compareManySections(settings.fwver, dir, true, 1.5, settings.runs);
  right &= timeManyOverVersion(settings.fwver, dir, settings.runs);
  if (settings.large > 0) right &= runLargeCases(settings, dir);
  right &= runSmallCases(settings, dir + "/small");
  return right;
}

}  // namespace

// srec_bench --read-files THREADS NAME...: the many-file reference as a
// process of its own: opens, reads whole and closes each named file of the
// current directory on THREADS threads, and prints the bytes read.
int readFiles(int argc, char** argv) {
  const unsigned threads = std::max(1, std::atoi(argv[2]));
  const std::vector<std::string> names(argv + 3, argv + argc);
  try {
    std::printf("%llu\n", static_cast<unsigned long long>(readWholeFiles(".", names, threads)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "srec_bench: %s\n", error.what());
    return 2;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--read-files") == 0) return readFiles(argc, argv);
  Settings settings;
  if (!readCommandLine(argc, argv, &settings)) return 2;
  settings.self = std::filesystem::canonical("/proc/self/exe").string();
  char name[] = "/tmp/fwver-bench-XXXXXX";
  if (mkdtemp(name) == nullptr) {
    std::perror("srec_bench: mkdtemp");
    return 2;
  }
  const std::string dir = name;
  bool right = false;
  try {
    right = runCases(settings, dir);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "srec_bench: %s\n", error.what());
    std::filesystem::remove_all(dir);
    return 2;
  }
  printGoalTable(summary);
  if (getenv("KEEP")) std::printf("kept %s\n", dir.c_str()); else std::filesystem::remove_all(dir);
  if (!right) return 1;
  return settings.failOnGoals && std::any_of(summary.begin(), summary.end(), missesGoal) ? 3 : 0;
}
