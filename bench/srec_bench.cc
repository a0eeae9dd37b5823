// Measures fwver on S-record and other images beside `wc -l` and `cat` on
// the same files, in the same run, and reports the times and their ratios.
//
//   srec_bench PATH_TO_FWVER [MEGABYTES] [RUNS] [LARGE_MEGABYTES]
//
// Writes to a scratch directory, warms the page cache, then runs the
// commands of each comparison in turn RUNS (default 11) times, deleting
// each large file once its comparisons are done:
//   - a MEGABYTES (default 200) image with 16 data bytes a line and the
//     version in its last line: fwver, fwver on one thread
//     (FWVER_THREADS=1), wc -l, cat;
//   - the same image with two --location values, against the built-in
//     locations;
//   - an image of the same size in which every line passes the quick look
//     (its low address digits are a location's, its address is not): the
//     worst case, with fwver, wc -l and cat;
//   - an image of the same size whose data spell a location's low digits:
//     fwver, wc -l, cat;
//   - an image of the same size without a version, read plainly, with -v
//     and with --json: the explained readings against the plain one;
//   - an Intel HEX image of the same size: fwver, wc -l, cat;
//   - a 64-bit ELF file whose 4 GiB section is a hole of a sparse file, the
//     version in a small section after it: fwver's time and most memory;
//   - a LARGE_MEGABYTES (default 1024, 0 skips these three) S-record image
//     like the first, and ".sbin" images of that size of 16-byte and of
//     256-byte records, the version in the last record: fwver, wc -l, cat;
//   - 30,000 small images, 15,000 ".srec" and 15,000 ".sbin", read by fwver
//     without arguments (every *.srec and *.sbin of the directory) and by
//     cat naming them all.
// Then prints every case's medians side by side, with fwver's ratios to cat
// and wc -l and whether they meet their goals. The exit status says only
// whether every version was found.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Appends `lead`, the `size` bytes of `body` and the checksum that makes
// their sum `total`, in upper-case hex, and a line end: the lines of
// srecLine and ihexLine without their allocations, to write gigabytes fast.
void appendHexLine(std::string& out, const char* lead, const uint8_t* body, size_t size,
                   uint8_t total) {
  static const char digits[] = "0123456789ABCDEF";
  const size_t leadSize = std::strlen(lead), start = out.size();
  out.resize(start + leadSize + 2 * (size + 1) + 1);
  char* at = &out[start];
  at = std::copy(lead, lead + leadSize, at);
  uint8_t sum = 0;
  for (size_t i = 0; i <= size; ++i) {
    const uint8_t b = i < size ? body[i] : static_cast<uint8_t>(total - sum);
    sum += b;
    *at++ = digits[b >> 4];
    *at++ = digits[b & 15];
  }
  *at = '\n';
}

// Appends the S1, S2 or S3 line (`type`) at `address` with `data`, as
// srecLine writes it, and a line end.
void appendSrecLine(std::string& out, int type, uint32_t address, const Bytes& data) {
  static const char* const leads[] = {"S0", "S1", "S2", "S3"};
  const int addressBytes = type + 1;
  uint8_t body[1 + 4 + 255];
  body[0] = static_cast<uint8_t>(addressBytes + data.size() + 1);
  for (int i = 0; i < addressBytes; ++i) {
    body[1 + i] = static_cast<uint8_t>(address >> (8 * (addressBytes - 1 - i)));
  }
  std::copy(data.begin(), data.end(), body + 1 + addressBytes);
  appendHexLine(out, leads[type], body, 1 + addressBytes + data.size(), 0xFF);
}

// Appends the Intel HEX data line at `offset` with `data`, as ihexLine
// writes it, and a line end.
void appendIhexData(std::string& out, uint16_t offset, const Bytes& data) {
  uint8_t body[4 + 255] = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                           static_cast<uint8_t>(offset), 0};
  std::copy(data.begin(), data.end(), body + 4);
  appendHexLine(out, ":", body, 4 + data.size(), 0);
}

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
      appendSrecLine(block, line.type, line.address, data);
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
  Bytes data(16);
  while (written < target) {
    block.clear();
    for (int n = 0; n < 4096; ++n, address += 16) {
      if ((address & 0xFFFF) == 0) {
        block += ihexLine(4, 0, {uint8_t(address >> 24), uint8_t(address >> 16)}) + "\n";
      }
      std::fill(data.begin(), data.end(), uint8_t(address >> 4));
      appendIhexData(block, uint16_t(address), data);
    }
    out << block;
    written += block.size();
  }
  const std::string tail = ihexLine(4, 0, {0, 8}) + "\n" + ihexLine(0, 0x2000, kVersionData) +
                           "\n:00000001FF\n";
  out << tail;
  return written + tail.size();
}

// Writes a ".sbin" image of `megabytes` of records of `recordBytes` data
// bytes each from 0x400000 up, and the version in its last record; returns
// its size in bytes.
uint64_t writeSbinImage(const std::string& path, uint64_t megabytes, uint32_t recordBytes) {
  std::ofstream out(path, std::ios::binary);
  const uint64_t target = megabytes << 20;
  std::string block = sbinImage({});
  uint64_t written = 0;
  uint32_t address = 0x400000;
  while (written < target) {
    for (; block.size() < (1 << 20); address += recordBytes) {
      block += sbinHeader(address, recordBytes);
      block.append(recordBytes, static_cast<char>(address >> 4));
    }
    out << block;
    written += block.size();
    block.clear();
  }
  const std::string version = sbinRecord(0x82000, kVersionData);
  out << version;
  return written + version.size();
}

// Writes `count` small ".srec" and `count` small ".sbin" images into `dir`,
// each of a few dozen lines or records with the version on one of them;
// returns their names and their total size.
std::vector<std::string> writeSmallImages(const std::string& dir, int count, uint64_t* size) {
  std::mt19937 random(1);
  std::vector<std::string> names;
  *size = 0;
  const auto write = [&](const std::string& name, const std::string& image) {
    names.push_back(name);
    std::ofstream(dir + "/" + name, std::ios::binary) << image;
    *size += image.size();
  };
  for (int f = 0; f < count; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "img%05d", f);
    std::string image = srecLine(0, 0, {'s', 'm', 'a', 'l', 'l'}) + "\n";
    uint32_t lines = 20 + random() % 40, versionAt = random() % lines;
    for (uint32_t i = 0; i < lines; ++i) {
      image += i == versionAt ? srecLine(2, 0x82000, kVersionData)
                              : srecLine(3, 0x400000 + 16 * i, filled(16, static_cast<uint8_t>(i)));
      image += '\n';
    }
    write(name + std::string(".srec"), image);
    std::vector<std::string> records;
    lines = 20 + random() % 40, versionAt = random() % lines;
    for (uint32_t i = 0; i < lines; ++i) {
      records.push_back(i == versionAt ? sbinRecord(0x82000, kVersionData)
                                       : sbinRecord(0x400000 + 16 * i,
                                                    filled(16, static_cast<uint8_t>(i))));
    }
    write(name + std::string(".sbin"), sbinImage(records));
  }
  return names;
}

// One command of a comparison, the settings it adds to the environment,
// and its wall times, in seconds.
struct Timed {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> times;
  std::vector<std::string> environment = {};
};

// The wall time of one run of `argv` in `dir` with `environment` added,
// its output thrown away.
double timeOnce(const std::vector<std::string>& argv, const std::string& dir,
                const std::vector<std::string>& environment = {}) {
  ProcessOptions options;
  options.stdoutPath = "/dev/null";
  options.environment = environment;
  const auto start = std::chrono::steady_clock::now();
  runProcess(argv, dir, options);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Gets the files that `cat` (as `argv`) names ready to be read from memory:
// the images just written are first written out, so that the disk's
// writing does not fall on the first command timed, then read once.
void warmUp(const std::vector<std::string>& argv, const std::string& dir) {
  sync();
  timeOnce(argv, dir);
}

// Runs the commands in turn, `runs` times each, so that a slow spell of the
// machine falls on all of them alike.
void takeTurns(std::vector<Timed>& commands, const std::string& dir, int runs) {
  for (int i = 0; i < runs; ++i) {
    for (Timed& command : commands) {
      command.times.push_back(timeOnce(command.argv, dir, command.environment));
    }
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
  std::printf("           best     median   MiB/s (best)\n");
  for (const Timed& command : commands) {
    std::printf("%-7s: %7.3f s  %7.3f s  %6.0f\n", command.name.c_str(), best(command.times),
                median(command.times), mib / best(command.times));
  }
  const Timed& first = commands[0];
  for (size_t i = 1; i < commands.size(); ++i) {
    std::printf("%s / %-7s: %.2f best, %.2f median\n", first.name.c_str(),
                commands[i].name.c_str(), best(first.times) / best(commands[i].times),
                median(first.times) / median(commands[i].times));
  }
}

// One row of the closing summary: a case, its goals for fwver / cat and
// fwver / wc -l (0: none), and its median times in seconds (0: not run).
struct Row {
  std::string name;
  double catGoal = 0, wcGoal = 0;
  double fwver = 0, cat = 0, wc = 0;
};

// The rows of the summary, in the order of the cases.
std::vector<Row> summary;

// The median time of the command called `name` among `commands`, 0 when
// none is.
double medianOf(const std::vector<Timed>& commands, const std::string& name) {
  for (const Timed& command : commands) {
    if (command.name == name) return median(command.times);
  }
  return 0;
}

// Prints every case's medians side by side, fwver's ratios to cat and
// wc -l, and whether those meet the case's goals.
void printSummary() {
  const auto number = [](double value, const char* format) {
    char text[32] = "-";
    if (value > 0 && std::isfinite(value)) std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  std::printf("\nsummary: median times in seconds, fwver's ratios, goals\n");
  std::printf("%-36s %8s %8s %8s %8s %8s  %s\n", "case", "fwver", "cat", "wc -l", "f/cat",
              "f/wc -l", "goal");
  for (const Row& row : summary) {
    const double toCat = row.cat > 0 ? row.fwver / row.cat : 0;
    const double toWc = row.wc > 0 ? row.fwver / row.wc : 0;
    std::string goal;
    bool met = true;
    if (row.catGoal > 0) {
      goal += "f/cat <= " + number(row.catGoal, "%.2f");
      met &= toCat <= row.catGoal;
    }
    if (row.wcGoal > 0) {
      goal += (goal.empty() ? "" : ", ") + ("f/wc -l <= " + number(row.wcGoal, "%.2f"));
      met &= toWc <= row.wcGoal;
    }
    if (!goal.empty()) goal += met ? ": met" : ": NOT MET";
    std::printf("%-36s %8s %8s %8s %8s %8s  %s\n", row.name.c_str(),
                number(row.fwver, "%.4f").c_str(), number(row.cat, "%.4f").c_str(),
                number(row.wc, "%.4f").c_str(), number(toCat, "%.2f").c_str(),
                number(toWc, "%.2f").c_str(), goal.c_str());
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

// Compares fwver, and `oneThread` fwver with FWVER_THREADS=1, with wc -l
// and cat on one large image in `dir`, and adds `row` and its times to the
// summary; false when fwver does not find its version.
bool compareOnImage(const std::string& title, Row row, const std::string& fwver,
                    const std::string& dir, const std::string& name, double mib, int runs,
                    bool oneThread = false) {
  warmUp({"cat", name}, dir);
  std::vector<Timed> commands = {{"fwver", {fwver, name}, {}}};
  if (oneThread) commands.push_back({"fwver/1", {fwver, name}, {}, {"FWVER_THREADS=1"}});
  commands.push_back({"wc -l", {"wc", "-l", name}, {}});
  commands.push_back({"cat", {"cat", name}, {}});
  takeTurns(commands, dir, runs);
  report(title, mib, commands);
  row.fwver = medianOf(commands, "fwver");
  row.cat = medianOf(commands, "cat");
  row.wc = medianOf(commands, "wc -l");
  summary.push_back(row);
  if (oneThread) {
    summary.push_back({"  fwver/1 (FWVER_THREADS=1)", 0, 0, medianOf(commands, "fwver/1"),
                       row.cat, row.wc});
  }
  const bool found = versionLines(fwver, {name}, dir) == 1;
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  return found;
}

// Times fwver plainly, with -v and with --json on an image without a
// version in `dir`, summed up as `label`; false when an explained reading
// finds a version.
bool compareDetail(const std::string& label, const std::string& fwver, const std::string& dir,
                   const std::string& name, double mib, int runs) {
  warmUp({"cat", name}, dir);
  std::vector<Timed> commands = {{"-v", {fwver, "-v", name}, {}},
                                 {"--json", {fwver, "--json", name}, {}},
                                 {"plain", {fwver, name}, {}}};
  takeTurns(commands, dir, runs);
  report("explained readings of an image without a version, against the plain one", mib,
         commands);
  std::printf("--json / plain: %.2f median\n",
              median(commands[1].times) / median(commands[2].times));
  for (const Timed& command : commands) {
    summary.push_back({label + ", " + command.name, 0, 0, median(command.times)});
  }
  const bool none = versionLines(fwver, {"-v", name}, dir) == 0;
  std::printf("report: %s\n", none ? "no version, as built" : "A VERSION WHERE NONE IS");
  return none;
}

// Times fwver at the built-in locations and at two chosen ones, on the
// image in `dir` whose version is at 0x82000, summed up as `label`; false
// when the chosen locations miss it.
bool compareLocations(const std::string& label, const std::string& fwver, const std::string& dir,
                      const std::string& name, double mib, int runs) {
  const std::vector<std::string> chosen = {"--location", "0x82000", "--location", "0x1234ABCD+8",
                                           name};
  std::vector<std::string> withLocations = chosen;
  withLocations.insert(withLocations.begin(), fwver);
  warmUp({"cat", name}, dir);
  std::vector<Timed> commands = {{"--location", withLocations, {}},
                                 {"built-in", {fwver, name}, {}}};
  takeTurns(commands, dir, runs);
  report("two chosen locations, against the built-in ones", mib, commands);
  summary.push_back({label, 0, 0, median(commands[0].times)});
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
  summary.push_back({"ELF, a 4 GiB section a hole", 0, 0, median(times)});
  std::filesystem::remove(dir + "/big.elf");
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: srec_bench PATH_TO_FWVER [MEGABYTES] [RUNS] [LARGE_MEGABYTES]\n");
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
  const uint64_t large = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1024;
  char name[] = "/tmp/fwver-bench-XXXXXX";
  const std::string dir = mkdtemp(name);
  const std::string smallDir = dir + "/small";
  std::filesystem::create_directory(smallDir);

  // Each large file is written just before its cases and deleted after
  // them, so that at most one is on the disk at a time.
  const auto mibOf = [](uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); };
  const auto done = [&](const std::string& file) { std::filesystem::remove(dir + "/" + file); };
  const std::string size = std::to_string(megabytes) + " MiB";
  const std::string largeSize = std::to_string(large) + " MiB";

  const double mib = mibOf(writeImage(dir + "/big.srec", megabytes, ordinaryLine));
  bool found = compareOnImage("image", {size + " .srec image", 0.6, 2.0}, fwver, dir,
                              "big.srec", mib, runs, true);
  found &= compareLocations(size + " .srec, two --location values", fwver, dir, "big.srec", mib,
                            runs);
  done("big.srec");
  const double worstMib = mibOf(writeImage(dir + "/worst.srec", megabytes, quickLookLine));
  found &= compareOnImage("worst case, every line passes the quick look",
                          {size + " .srec worst case", 0, 2.0}, fwver, dir, "worst.srec",
                          worstMib, runs);
  done("worst.srec");
  const double trippingMib =
      mibOf(writeImage(dir + "/tripping.srec", megabytes, ordinaryLine, true, true));
  found &= compareOnImage("data that spells a location's low digits",
                          {size + " .srec tripping data", 0, 2.0}, fwver, dir, "tripping.srec",
                          trippingMib, runs);
  done("tripping.srec");
  const double noneMib = mibOf(writeImage(dir + "/none.srec", megabytes, ordinaryLine, false));
  found &= compareDetail(size + " .srec, no version", fwver, dir, "none.srec", noneMib, runs);
  done("none.srec");
  const double hexMib = mibOf(writeIhexImage(dir + "/big.hex", megabytes));
  found &= compareOnImage("Intel HEX image", {size + " .hex image"}, fwver, dir, "big.hex",
                          hexMib, runs);
  done("big.hex");
  found &= timeSparseElf(fwver, dir, runs);

  if (large > 0) {
    const double largeMib = mibOf(writeImage(dir + "/large.srec", large, ordinaryLine));
    found &= compareOnImage("large image", {largeSize + " .srec image", 0.5}, fwver, dir,
                            "large.srec", largeMib, runs);
    done("large.srec");
    for (const uint32_t recordBytes : {16u, 256u}) {
      const std::string records = std::to_string(recordBytes) + "-byte records";
      const double sbinMib = mibOf(writeSbinImage(dir + "/large.sbin", large, recordBytes));
      found &= compareOnImage(".sbin image of " + records,
                              {largeSize + " .sbin, " + records, recordBytes == 256 ? 1.0 : 0},
                              fwver, dir, "large.sbin", sbinMib, runs);
      done("large.sbin");
    }
  }

  uint64_t smallSize = 0;
  const int smallCount = 15000;
  std::vector<std::string> catSmall = writeSmallImages(smallDir, smallCount, &smallSize);
  const int smallFiles = static_cast<int>(catSmall.size());
  catSmall.insert(catSmall.begin(), "cat");
  warmUp(catSmall, smallDir);
  std::vector<Timed> small = {{"fwver", {fwver}, {}}, {"cat", catSmall, {}}};
  takeTurns(small, smallDir, runs);
  report(std::to_string(smallFiles) + " small images (.srec and .sbin), fwver without arguments",
         mibOf(smallSize), small);
  summary.push_back({std::to_string(smallFiles) + " small images", 0.15, 0,
                     median(small[0].times), median(small[1].times)});
  const int smallFound = versionLines(fwver, {}, smallDir);
  std::printf("report: %d of %d versions found\n", smallFound, smallFiles);
  found &= smallFound == smallFiles;

  printSummary();
  if (getenv("KEEP")) std::printf("kept %s\n", dir.c_str()); else std::filesystem::remove_all(dir);
  return found ? 0 : 1;
}
