#include "bench/scan_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "testing/header_builder.h"

namespace {

// Fills `memory` with splitmix64's bytes from a fixed seed: the same
// image on every run, with no pattern that a scan could skip over.
void fillPseudoRandom(Bytes* memory) {
  uint64_t state = 0x5CA9BE9C;
  size_t at = 0;
  for (; at + 8 <= memory->size(); at += 8) {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    std::memcpy(memory->data() + at, &z, 8);
  }
  for (; at < memory->size(); ++at) (*memory)[at] = static_cast<uint8_t>(at);
}

// Copies `bytes` into `memory` at `at`.
void plant(Bytes* memory, uint64_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), memory->begin() + at);
}

// "NAME VERSION" of the header of `kind` at `address`.
std::string component(const char* kind, uint64_t address, const std::string& version) {
  char name[48];
  std::snprintf(name, sizeof name, "%s@0x%llX ", kind, static_cast<unsigned long long>(address));
  return name + version;
}

}  // namespace

ScanImage scanImage(uint64_t megabytes) {
  ScanImage image;
  image.memory.resize(std::max<uint64_t>(megabytes, 1) << 20);
  fillPseudoRandom(&image.memory);
  const uint64_t size = image.memory.size();
  // The headers, each at a 64 KiB boundary as flash images are laid out.
  McubootValues mcuboot;
  mcuboot.headerSize = 0x200;
  mcuboot.imageSize = 0x4000;
  mcuboot.major = 2, mcuboot.minor = 1, mcuboot.revision = 0, mcuboot.build = 5;
  const uint64_t mcubootAt = size / 4 & ~uint64_t{0xFFFF};
  plant(&image.memory, mcubootAt, mcubootImage(mcuboot));
  EspAppValues app;
  app.version = "v5.2.1-bench";
  const uint64_t appAt = (size * 3 / 4 & ~uint64_t{0xFFFF}) + 0x20;
  plant(&image.memory, appAt, espAppDescriptor(app));
  image.components = {component("mcuboot", mcubootAt, "2.1.0+5"),
                      component("esp-app", appAt, app.version)};
  // Each kind's magic, aligned, with random bytes after it: no header.
  plant(&image.memory, size / 8 + 0x104, {0x3D, 0xB8, 0xF3, 0x96});
  plant(&image.memory, size / 2 + 0x248, {0x32, 0x54, 0xCD, 0xAB});
  plant(&image.memory, size * 5 / 8 + 0x38C, {0x46, 0x60, 0xA4, 0x7E, 0x5A, 0x3E, 0x86, 0xB9});
  plant(&image.memory, size * 7 / 8 + 0x410, {0xE9});
  image.memory[size * 7 / 8 + 0x430] = 0x50;  // a bootloader descriptor's magic byte
  return image;
}

std::vector<std::string> reportedComponents(const std::string& out) {
  std::vector<std::string> components;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const size_t dash = line.find(" - "), open = line.rfind(" [");
    if (line.rfind("Version: ", 0) != 0 || dash == std::string::npos ||
        open == std::string::npos || open < dash || line.back() != ']') {
      components.push_back(line);
      continue;
    }
    std::string version = line.substr(9, dash - 9);
    version.erase(version.find_last_not_of(' ') + 1);
    components.push_back(line.substr(open + 2, line.size() - open - 3) + " " + version);
  }
  return components;
}
