// Measures fwver on S-record images beside `wc -l` and `cat` on the same
// files, in the same run, and reports the times and their ratios.
//
//   srec_bench PATH_TO_FWVER [MEGABYTES] [RUNS]
//
// Writes to a scratch directory, warms the page cache, then runs the
// commands of each comparison in turn RUNS (default 11) times:
//   - a MEGABYTES (default 200) image with 16 data bytes a line and the
//     version in its last line: fwver, wc -l, cat;
//   - an image of the same size in which every line passes the quick look
//     (its low address digits are a location's, its address is not): the
//     worst case, with the same three commands;
//   - an image of the same size without a version, read plainly, with -v
//     and with --json: the explained readings against the plain one;
//   - a 64-bit ELF file whose 4 GiB section is a hole of a sparse file, the
//     version in a small section after it: fwver's time and most memory;
//   - 15,000 small images, read by fwver without arguments (every *.srec of
//     the directory) and by cat naming them all.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "testing/elf_builder.h"
#include "testing/image_builder.h"
#include "testing/process.h"
#include "version/version_locations.h"

namespace {

// The version line that every image ends with, and its report.
const Bytes kVersionData = {3, 4, 1, 2};
const char kVersionText[] = "Version: 1.2.3.4";

// One data line of an image: the S-record type and address of line `i`.
struct LineAt {
  int type;
  uint32_t address;
};

// An ordinary image: addresses climb from above every location.
LineAt ordinaryLine(uint32_t i) { return {3, 0x400000 + 16 * i}; }

// The worst case: the low 16 bits of every address are a location's, the
// address above it is none (three and four address bytes in turn).
LineAt quickLookLine(uint32_t i) {
  const uint32_t low = versionLocations[i % versionLocations.size()].targetAddress & 0xFFFF;
  uint32_t mix = i * 0x9E3779B1u;
  mix ^= mix >> 15;
  mix *= 0x85EBCA77u;
  mix ^= mix >> 13;
  if (mix & 1) return {2, (0x40 + i / 2 % 0xC0) << 16 | low};
  return {3, (0x0100 + i / 2 % 0xE000) << 16 | low};
}

// Writes an image of `megabytes` of data lines and, `withVersion`, the
// version line; returns its size in bytes. `tripping`, the data bytes are
// 20 00 repeated, whose digits "2000" a location's low digits are.
uint64_t writeImage(const std::string& path, uint64_t megabytes,
                    const std::function<LineAt(uint32_t)>& lineAt, bool withVersion = true,
                    bool tripping = false) {
  std::ofstream out(path, std::ios::binary);
  const uint64_t target = megabytes << 20;
  std::string block;
  uint64_t written = 0;
  uint32_t i = 0;
  Bytes data(16);
  out << srecLine(0, 0, {'b', 'e', 'n', 'c', 'h'}) << "\n";
  while (written < target) {
    block.clear();
    for (int n = 0; n < 4096; ++n, ++i) {
      const LineAt line = lineAt(i);
      for (size_t k = 0; k < data.size(); ++k) {
        data[k] = tripping ? (k % 2 == 0 ? 0x20 : 0x00) : static_cast<uint8_t>(line.address + k * 7);
      }
      block += srecLine(line.type, line.address, data);
      block += '\n';
    }
    out << block;
    written += block.size();
  }
  const std::string version = withVersion ? srecLine(2, 0x82000, kVersionData) + "\n" : "";
  out << version << srecLine(9, 0, {}) << "\n";
  return written + version.size();
}

// Writes an Intel HEX image of `megabytes` of 16-byte data records from
// 0x400000 up, with a linear base record every 64 KiB as objcopy and
// srec_cat write them, and the version in its last data record; returns
// its size in bytes.
uint64_t writeIhexImage(const std::string& path, uint64_t megabytes) {
  std::ofstream out(path, std::ios::binary);
  const uint64_t target = megabytes << 20;
  std::string block;
  uint64_t written = 0;
  uint32_t address = 0x400000;
  while (written < target) {
    block.clear();
    for (int n = 0; n < 4096; ++n, address += 16) {
      if ((address & 0xFFFF) == 0) {
        block += ihexLine(4, 0, {uint8_t(address >> 24), uint8_t(address >> 16)}) + "\n";
      }
      block += ihexLine(0, uint16_t(address), filled(16, uint8_t(address >> 4))) + "\n";
    }
    out << block;
    written += block.size();
  }
  const std::string tail = ihexLine(4, 0, {0, 8}) + "\n" + ihexLine(0, 0x2000, kVersionData) +
                           "\n:00000001FF\n";
  out << tail;
  return written + tail.size();
}

// Writes `count` small images into `dir`, each of a few dozen lines with
// the version on one of them; returns their names and their total size.
std::vector<std::string> writeSmallImages(const std::string& dir, int count, uint64_t* size) {
  std::mt19937 random(1);
  std::vector<std::string> names;
  *size = 0;
  for (int f = 0; f < count; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "img%05d.srec", f);
    names.push_back(name);
    std::string image = srecLine(0, 0, {'s', 'm', 'a', 'l', 'l'}) + "\n";
    const uint32_t lines = 20 + random() % 40, versionAt = random() % lines;
    for (uint32_t i = 0; i < lines; ++i) {
      image += i == versionAt ? srecLine(2, 0x82000, kVersionData)
                              : srecLine(3, 0x400000 + 16 * i, filled(16, static_cast<uint8_t>(i)));
      image += '\n';
    }
    std::ofstream(dir + "/" + name, std::ios::binary) << image;
    *size += image.size();
  }
  return names;
}

// One command of a comparison and its wall times, in seconds.
struct Timed {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> times;
};

// The wall time of one run of `argv` in `dir`, its output thrown away.
double timeOnce(const std::vector<std::string>& argv, const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  runProcess(argv, dir, "/dev/null");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Runs the commands in turn, `runs` times each, so that a slow spell of the
// machine falls on all of them alike.
void takeTurns(std::vector<Timed>& commands, const std::string& dir, int runs) {
  for (int i = 0; i < runs; ++i) {
    for (Timed& command : commands) command.times.push_back(timeOnce(command.argv, dir));
  }
}

double best(std::vector<double> times) { return *std::min_element(times.begin(), times.end()); }

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Prints each command's best and median, and the first command's ratios to
// each of the others.
void report(const std::string& title, double mib, const std::vector<Timed>& commands) {
  std::printf("\n%s: %.0f MiB, %zu runs each, taking turns\n", title.c_str(), mib,
              commands[0].times.size());
  std::printf("          best     median   MiB/s (best)\n");
  for (const Timed& command : commands) {
    std::printf("%-6s: %7.3f s  %7.3f s  %6.0f\n", command.name.c_str(), best(command.times),
                median(command.times), mib / best(command.times));
  }
  const Timed& first = commands[0];
  for (size_t i = 1; i < commands.size(); ++i) {
    std::printf("%s / %-6s: %.2f best, %.2f median\n", first.name.c_str(),
                commands[i].name.c_str(), best(first.times) / best(commands[i].times),
                median(first.times) / median(commands[i].times));
  }
}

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

// Compares fwver with wc -l and cat on one large image in `dir`; false when
// fwver does not find its version.
bool compareOnImage(const std::string& title, const std::string& fwver, const std::string& dir,
                    const std::string& name, double mib, int runs) {
  timeOnce({"cat", name}, dir);  // warm the page cache
  std::vector<Timed> commands = {
      {"fwver", {fwver, name}, {}}, {"wc -l", {"wc", "-l", name}, {}}, {"cat", {"cat", name}, {}}};
  takeTurns(commands, dir, runs);
  report(title, mib, commands);
  const bool found = versionLines(fwver, {name}, dir) == 1;
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  return found;
}

// Times fwver plainly, with -v and with --json on an image without a
// version in `dir`; false when an explained reading finds a version.
bool compareDetail(const std::string& fwver, const std::string& dir, const std::string& name,
                   double mib, int runs) {
  timeOnce({"cat", name}, dir);  // warm the page cache
  std::vector<Timed> commands = {{"-v", {fwver, "-v", name}, {}},
                                 {"--json", {fwver, "--json", name}, {}},
                                 {"plain", {fwver, name}, {}}};
  takeTurns(commands, dir, runs);
  report("explained readings of an image without a version, against the plain one", mib,
         commands);
  std::printf("--json / plain: %.2f median\n",
              median(commands[1].times) / median(commands[2].times));
  const bool none = versionLines(fwver, {"-v", name}, dir) == 0;
  std::printf("report: %s\n", none ? "no version, as built" : "A VERSION WHERE NONE IS");
  return none;
}

// Times fwver at the built-in locations and at two chosen ones, on the
// image in `dir` whose version is at 0x82000; false when the chosen
// locations miss it.
bool compareLocations(const std::string& fwver, const std::string& dir, const std::string& name,
                      double mib, int runs) {
  const std::vector<std::string> chosen = {"--location", "0x82000", "--location", "0x1234ABCD+8",
                                           name};
  std::vector<std::string> withLocations = chosen;
  withLocations.insert(withLocations.begin(), fwver);
  timeOnce({"cat", name}, dir);  // warm the page cache
  std::vector<Timed> commands = {{"--location", withLocations, {}},
                                 {"built-in", {fwver, name}, {}}};
  takeTurns(commands, dir, runs);
  report("two chosen locations, against the built-in ones", mib, commands);
  const bool found = versionLines(fwver, chosen, dir) == 1;
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  return found;
}

// Times fwver on a 64-bit ELF file in `dir` whose 4 GiB section is a hole
// of a sparse file, the version in a small section at 0x82000 after it,
// and reports the time and the most memory of a run; false when the
// version is missing.
bool timeSparseElf(const std::string& fwver, const std::string& dir, int runs) {
  ElfBuilder elf(true, false, 183 /* AArch64 */);
  const uint64_t big = uint64_t{4} << 30;
  elf.addSection(sectionEntry(".big", elf_values::kProgBits, elf_values::kAlloc, 0x10000000,
                              elf.placeHole(big), big));
  elf.addSection(".fw_version", 0x82000, kVersionData);
  elf.writeTo(dir + "/big.elf");
  std::vector<double> times;
  long mostKiB = 0;
  bool found = true;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = runProcess({fwver, "big.elf"}, dir);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
    mostKiB = std::max(mostKiB, result.maxResidentKiB);
    found &= result.out.find(kVersionText) != std::string::npos;
  }
  const double medianMs = 1000 * median(times), mostMiB = mostKiB / 1024.0;
  std::printf("\nELF of %.1f GiB, its 4 GiB section a hole: %d runs\n",
              static_cast<double>(elf.size()) / (1 << 30), runs);
  std::printf("fwver : best %.1f ms, median %.1f ms, most memory %.1f MiB (%s 20 ms and 8 MiB)\n",
              1000 * best(times), medianMs, mostMiB,
              medianMs < 20 && mostMiB < 8 ? "within" : "NOT WITHIN");
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: srec_bench PATH_TO_FWVER [MEGABYTES] [RUNS]\n");
    return 2;
  }
  // Timing a program that cannot run would measure only its failure.
  struct stat program;
  if (stat(argv[1], &program) != 0 || !S_ISREG(program.st_mode) ||
      access(argv[1], X_OK) != 0) {
    std::fprintf(stderr, "srec_bench: %s is not an executable program\n", argv[1]);
    return 2;
  }
  const std::string fwver = std::filesystem::absolute(argv[1]).string();
  const uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 11;
  char name[] = "/tmp/fwver-bench-XXXXXX";
  const std::string dir = mkdtemp(name);
  const std::string smallDir = dir + "/small";
  std::filesystem::create_directory(smallDir);

  const auto mibOf = [](uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); };
  const double mib = mibOf(writeImage(dir + "/big.srec", megabytes, ordinaryLine));
  const double worstMib = mibOf(writeImage(dir + "/worst.srec", megabytes, quickLookLine));
  const double noneMib = mibOf(writeImage(dir + "/none.srec", megabytes, ordinaryLine, false));
  uint64_t smallSize = 0;
  const int smallCount = 15000;
  std::vector<std::string> catSmall = writeSmallImages(smallDir, smallCount, &smallSize);
  catSmall.insert(catSmall.begin(), "cat");

  bool found = compareOnImage("image", fwver, dir, "big.srec", mib, runs);
  found &= compareOnImage("worst case, every line passes the quick look", fwver, dir,
                          "worst.srec", worstMib, runs);
  const double trippingMib =
      mibOf(writeImage(dir + "/tripping.srec", megabytes, ordinaryLine, true, true));
  found &= compareOnImage("data that spells a location's low digits", fwver, dir,
                          "tripping.srec", trippingMib, runs);
  found &= compareDetail(fwver, dir, "none.srec", noneMib, runs);
  found &= compareLocations(fwver, dir, "big.srec", mib, runs);
  const double hexMib = mibOf(writeIhexImage(dir + "/big.hex", megabytes));
  found &= compareOnImage("Intel HEX image", fwver, dir, "big.hex", hexMib, runs);
  found &= timeSparseElf(fwver, dir, runs);

  timeOnce(catSmall, smallDir);  // warm the page cache
  std::vector<Timed> small = {{"fwver", {fwver}, {}}, {"cat", catSmall, {}}};
  takeTurns(small, smallDir, runs);
  report(std::to_string(smallCount) + " small images, fwver without arguments", mibOf(smallSize),
         small);
  const int smallFound = versionLines(fwver, {}, smallDir);
  std::printf("report: %d of %d versions found\n", smallFound, smallCount);
  found &= smallFound == smallCount;

  if (getenv("KEEP")) std::printf("kept %s\n", dir.c_str()); else std::filesystem::remove_all(dir);
  return found ? 0 : 1;
}
