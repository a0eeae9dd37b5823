// Measures fwver on a large S-record image beside `wc -l` and `cat` on the
// same file, in the same run, and reports the times and their ratios.
//
//   srec_bench PATH_TO_FWVER [MEGABYTES] [RUNS]
//
// Writes a MEGABYTES (default 200) S-record image with 16 data bytes a line
// and the version in its last line to a scratch directory, warms the page
// cache, then takes the best of RUNS (default 5) runs of each command.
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

// The best wall time of `runs` runs of `argv`, in seconds.
double bestTime(const std::vector<std::string>& argv, const std::string& dir,
                int runs, std::string* out) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = runProcess(argv, dir, out ? "" : "/dev/null");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    if (out) *out = result.out;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: srec_bench PATH_TO_FWVER [MEGABYTES] [RUNS]\n");
    return 2;
  }
  const std::string fwver = std::filesystem::absolute(argv[1]).string();
  const uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  char name[] = "/tmp/fwver-bench-XXXXXX";
  const std::string dir = mkdtemp(name);
  const uint64_t size = writeImage(dir + "/big.srec", megabytes);

  bestTime({"cat", "big.srec"}, dir, 1, nullptr);  // warm the page cache
  std::string report;
  const double fwverTime = bestTime({fwver, "big.srec"}, dir, runs, &report);
  const double wcTime = bestTime({"wc", "-l", "big.srec"}, dir, runs, nullptr);
  const double catTime = bestTime({"cat", "big.srec"}, dir, runs, nullptr);
  if (getenv("KEEP")) std::printf("kept %s\n", dir.c_str()); else std::filesystem::remove_all(dir);

  const double mb = static_cast<double>(size) / (1 << 20);
  std::printf("image: %.0f MiB, best of %d runs\n", mb, runs);
  std::printf("fwver : %7.3f s  %7.0f MiB/s\n", fwverTime, mb / fwverTime);
  std::printf("wc -l : %7.3f s  %7.0f MiB/s\n", wcTime, mb / wcTime);
  std::printf("cat   : %7.3f s  %7.0f MiB/s\n", catTime, mb / catTime);
  std::printf("fwver / wc -l: %.2f\nfwver / cat  : %.2f\n", fwverTime / wcTime,
              fwverTime / catTime);
  const bool found = report.find("Version: 1.2.3.4 - big.srec") != std::string::npos;
  std::printf("report: %s\n", found ? "version found" : "VERSION MISSING");
  return found ? 0 : 1;
}
