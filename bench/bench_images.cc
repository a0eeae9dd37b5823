#include "bench/bench_images.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "testing/container_builder.h"
#include "version/version_locations.h"

const Bytes kVersionData = {3, 4, 1, 2};
const char kVersionText[] = "Version: 1.2.3.4";

namespace {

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
// srecLine writes it when `sum` is 0xFF (any other sum makes its checksum
// wrong), and a line end.
void appendSrecLine(std::string& out, int type, uint32_t address, const Bytes& data,
                    uint8_t sum) {
  static const char* const leads[] = {"S0", "S1", "S2", "S3"};
  const int addressBytes = type + 1;
  uint8_t body[1 + 4 + 255];
  body[0] = static_cast<uint8_t>(addressBytes + data.size() + 1);
  for (int i = 0; i < addressBytes; ++i) {
    body[1 + i] = static_cast<uint8_t>(address >> (8 * (addressBytes - 1 - i)));
  }
  std::copy(data.begin(), data.end(), body + 1 + addressBytes);
  appendHexLine(out, leads[type], body, 1 + addressBytes + data.size(), sum);
}

// Appends the Intel HEX data line at `offset` with the `size` bytes of
// `data`, as ihexLine writes it, and a line end.
void appendIhexData(std::string& out, uint16_t offset, const uint8_t* data, size_t size) {
  uint8_t body[4 + 255] = {static_cast<uint8_t>(size), static_cast<uint8_t>(offset >> 8),
                           static_cast<uint8_t>(offset), 0};
  std::copy(data, data + size, body + 4);
  appendHexLine(out, ":", body, 4 + size, 0);
}

void appendIhexData(std::string& out, uint16_t offset, const Bytes& data) {
  appendIhexData(out, offset, data.data(), data.size());
}

}  // namespace

LineAt ordinaryLine(uint32_t i) { return {3, 0x400000 + 16 * i}; }

LineAt badChecksumLine(uint32_t) { return {2, 0x82000, 0xFE}; }

LineAt quickLookLine(uint32_t i) {
  const uint32_t low = versionLocations[i % versionLocations.size()].targetAddress & 0xFFFF;
  uint32_t mix = i * 0x9E3779B1u;
  mix ^= mix >> 15;
  mix *= 0x85EBCA77u;
  mix ^= mix >> 13;
  if (mix & 1) return {2, (0x40 + i / 2 % 0xC0) << 16 | low};
  return {3, (0x0100 + i / 2 % 0xE000) << 16 | low};
}

uint64_t writeImage(const std::string& path, uint64_t megabytes,
                    const std::function<LineAt(uint32_t)>& lineAt, bool withVersion,
                    bool tripping) {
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
      appendSrecLine(block, line.type, line.address, data, line.sum);
    }
    out << block;
    written += block.size();
  }
  const std::string version = withVersion ? srecLine(2, 0x82000, kVersionData) + "\n" : "";
  out << version << srecLine(9, 0, {}) << "\n";
  return written + version.size();
}

uint64_t writeIhexImage(const std::string& path, uint64_t megabytes, bool withVersion) {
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
  const std::string version =
      withVersion ? ihexLine(4, 0, {0, 8}) + "\n" + ihexLine(0, 0x2000, kVersionData) + "\n" : "";
  const std::string tail = version + ":00000001FF\n";
  out << tail;
  return written + tail.size();
}

uint64_t writeIhexMemory(const std::string& path, const Bytes& memory) {
  std::ofstream out(path, std::ios::binary);
  std::string block;
  uint64_t written = 0;
  for (size_t address = 0; address < memory.size();) {
    block.clear();
    for (; address < memory.size() && block.size() < (1 << 20); address += 16) {
      if ((address & 0xFFFF) == 0) {
        block += ihexLine(4, 0, {uint8_t(address >> 24), uint8_t(address >> 16)}) + "\n";
      }
      const size_t size = std::min<size_t>(memory.size() - address, 16);
      appendIhexData(block, uint16_t(address), memory.data() + address, size);
    }
    out << block;
    written += block.size();
  }
  const std::string tail = ":00000001FF\n";
  out << tail;
  return written + tail.size();
}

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

uint64_t writeUf2Image(const std::string& path, uint64_t megabytes) {
  std::ofstream out(path, std::ios::binary);
  const uint64_t blocks = (megabytes << 20) / 512;
  std::string chunk;
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint32_t address = 0x400000 + 256 * static_cast<uint32_t>(i);
    chunk += uf2BlockBytes({address, filled(256, static_cast<uint8_t>(i))},
                           static_cast<uint32_t>(i), static_cast<uint32_t>(blocks + 1));
    if (chunk.size() >= (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  chunk += uf2BlockBytes({0x82000, kVersionData}, static_cast<uint32_t>(blocks),
                         static_cast<uint32_t>(blocks + 1));
  out << chunk;
  return (blocks + 1) * 512;
}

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

