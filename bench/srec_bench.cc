// Measures fwver on a large S-record image beside `wc -l` and `cat` on the
// same file, in the same run, and reports the times and their ratios.
//
//   srec_bench PATH_TO_FWVER [MEGABYTES] [RUNS]
//
// Writes a MEGABYTES (default 200) S-record image with 16 data bytes a line
// and the version in its last line to a scratch directory, warms the page
// cache, then runs the three commands in turn RUNS (default 11) times.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/process.h"

namespace {

// Writes the image and returns its size in bytes.
uint64_t writeImage(const std::string& path, uint64_t megabytes) {
  std::ofstream out(path, std::ios::binary);
  const uint64_t target = megabytes << 20;
  std::string block;
  uint64_t written = 0;
  uint32_t address = 0x400000;  // above every version location
  Bytes data(16);
  out << srecLine(0, 0, {'b', 'e', 'n', 'c', 'h'}) << "\n";
  while (written < target) {
    block.clear();
    for (int i = 0; i < 4096; ++i, address += 16) {
      for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(address + k * 7);
      block += srecLine(3, address, data);
      block += '\n';
    }
    out << block;
    written += block.size();
  }
  const std::string version = srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n";
  out << version << srecLine(9, 0, {}) << "\n";
  return written + version.size();
}

// The wall time of one run of `argv`, in seconds; its output in `*out`
// when asked for, else thrown away.
double timeOnce(const std::vector<std::string>& argv, const std::string& dir,
                std::string* out) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = runProcess(argv, dir, out ? "" : "/dev/null");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (out) *out = result.out;
  return took.count();
}

// The best and the median of `times`.
std::pair<double, double> bestAndMedian(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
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
  const uint64_t size = writeImage(dir + "/big.srec", megabytes);

  timeOnce({"cat", "big.srec"}, dir, nullptr);  // warm the page cache
  // The three commands take turns, so that a slow spell of the machine
  // falls on all of them alike.
  std::string report;
  std::vector<double> fwverTimes, wcTimes, catTimes;
  for (int i = 0; i < runs; ++i) {
    fwverTimes.push_back(timeOnce({fwver, "big.srec"}, dir, &report));
    wcTimes.push_back(timeOnce({"wc", "-l", "big.srec"}, dir, nullptr));
    catTimes.push_back(timeOnce({"cat", "big.srec"}, dir, nullptr));
  }
  if (getenv("KEEP")) std::printf("kept %s\n", dir.c_str()); else std::filesystem::remove_all(dir);

  const double mb = static_cast<double>(size) / (1 << 20);
  const auto [fwverBest, fwverMedian] = bestAndMedian(fwverTimes);
  const auto [wcBest, wcMedian] = bestAndMedian(wcTimes);
  const auto [catBest, catMedian] = bestAndMedian(catTimes);
  std::printf("image: %.0f MiB, %d runs each, taking turns\n", mb, runs);
  std::printf("          best     median   MiB/s (best)\n");
  std::printf("fwver : %7.3f s  %7.3f s  %6.0f\n", fwverBest, fwverMedian, mb / fwverBest);
  std::printf("wc -l : %7.3f s  %7.3f s  %6.0f\n", wcBest, wcMedian, mb / wcBest);
  std::printf("cat   : %7.3f s  %7.3f s  %6.0f\n", catBest, catMedian, mb / catBest);
  std::printf("fwver / wc -l: %.2f best, %.2f median\n", fwverBest / wcBest,
              fwverMedian / wcMedian);
  std::printf("fwver / cat  : %.2f best, %.2f median\n", fwverBest / catBest,
              fwverMedian / catMedian);
  const bool found = report.find("Version: 1.2.3.4 - big.srec") != std::string::npos;
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  return found ? 0 : 1;
}
