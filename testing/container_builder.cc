/*
 * Lays out each container format by appending its fields in file order to a string, multi-byte
 * values low byte first whatever the host's byte order. uf2BlocksOf cuts data into blocks that
 * uf2Image then numbers and joins, while dfuseImage passes the result of dfuseBody through
 * withDfuSuffix. Lengths and counts stand ahead of what they measure, so inner parts are built
 * first, and the DFU CRC is added last because it covers all that precedes it.
 */
#include "testing/container_builder.h"

#include <algorithm>
#include <cstdio>

namespace {

void append32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

void append16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

// The DFU CRC the plain way: a bit at a time.
uint32_t bitwiseDfuCrc(const std::string& bytes) {
  // The register starts at all ones and is returned without a final inversion, unlike the common
  // CRC-32 of zip files.
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return crc;
}

}  // namespace

std::string uf2BlockBytes(const Uf2Block& block, uint32_t number, uint32_t count) {
  std::string out;
  append32(&out, 0x0A324655);
  append32(&out, 0x9E5D5157);
  append32(&out, block.flags);
  append32(&out, block.address);
  append32(&out, static_cast<uint32_t>(block.payload.size()));
  append32(&out, number);
  append32(&out, count);
  append32(&out, block.family);
  out.append(block.payload.begin(), block.payload.end());
  // The eight header fields take 32 bytes, so a payload of 476 bytes ends exactly at 508; shorter
  // ones are padded with zeros to there, which keeps the closing word in the last four bytes.
  out.resize(508, '\0');
  append32(&out, 0x0AB16F30);
  return out;
}

std::string uf2Image(const std::vector<Uf2Block>& blocks) {
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    out += uf2BlockBytes(blocks[i], static_cast<uint32_t>(i), static_cast<uint32_t>(blocks.size()));
  }
  return out;
}

std::vector<Uf2Block> uf2BlocksOf(uint32_t address, const Bytes& data, uint32_t family,
                                  size_t payload) {
  std::vector<Uf2Block> blocks;
  // 600 bytes cut at 256 give blocks of 256, 256 and 88 bytes at address + 0, + 256 and + 512.
  // Empty data gives no blocks; `payload` must not be zero, or `at` would never advance.
  for (size_t at = 0; at < data.size(); at += payload) {
    const size_t size = std::min(payload, data.size() - at);
    blocks.push_back({static_cast<uint32_t>(address + at),
                      Bytes(data.begin() + at, data.begin() + at + size), 0x2000, family});
  }
  return blocks;
}

std::string dfuseBody(const std::vector<DfuseTarget>& targets) {
  std::string all;
  for (const DfuseTarget& target : targets) {
    std::string elements;
    for (const DfuseElement& element : target.elements) {
      append32(&elements, element.address);
      append32(&elements, static_cast<uint32_t>(element.data.size()));
      elements.append(element.data.begin(), element.data.end());
    }
    all += "Target";
    all.push_back(static_cast<char>(target.alternate));
    append32(&all, target.name.empty() ? 0 : 1);
    std::string name = target.name;
    name.resize(255, '\0');
    all += name;
    // This size counts the 8-byte header of each element as well as its data, but not the target's
    // own 274 bytes.
    append32(&all, static_cast<uint32_t>(elements.size()));
    append32(&all, static_cast<uint32_t>(target.elements.size()));
    all += elements;
  }
  std::string prefix = "DfuSe";
  prefix.push_back(1);
  // The 11 is the prefix itself: 5 + 1 + 4 + 1 bytes. The DFU suffix is not counted.
  append32(&prefix, static_cast<uint32_t>(11 + all.size()));
  prefix.push_back(static_cast<char>(targets.size()));
  return prefix + all;
}

std::string withDfuSuffix(const std::string& body) {
  std::string out = body;
  append16(&out, 0xFFFF);  // bcdDevice
  append16(&out, 0xDF11);  // idProduct
  append16(&out, 0x0483);  // idVendor
  append16(&out, 0x011A);  // bcdDFU
  out += "UFD";
  out.push_back(16);
  // The CRC is computed before append32 adds to `out`, so it covers the body and the first 12
  // bytes of the 16-byte suffix.
  append32(&out, bitwiseDfuCrc(out));
  return out;
}

std::string dfuseImage(const std::vector<DfuseTarget>& targets) {
  return withDfuSuffix(dfuseBody(targets));
}

std::string tiTxtImage(const std::vector<TiTxtSection>& sections, size_t perLine) {
  std::string out;
  char text[16];
  for (const TiTxtSection& section : sections) {
    std::snprintf(text, sizeof text, "@%06X\n", section.address);
    out += text;
    for (size_t i = 0; i < section.data.size(); ++i) {
      std::snprintf(text, sizeof text, "%02X", section.data[i]);
      out += text;
      // A section's last byte ends its line even when that is short: 17 bytes at 16 a line give
      // lines of 16 and 1.
      out += (i + 1) % perLine == 0 || i + 1 == section.data.size() ? "\n" : " ";
    }
  }
  return out + "q\n";
}
