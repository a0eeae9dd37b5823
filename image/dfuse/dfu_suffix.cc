#include "image/dfuse/dfu_suffix.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "image/dfuse/dfu_crc.h"
#include "image/little_endian.h"
#include "platform/disk.h"

namespace {

// Reads enough of a large file at once that the calls cost little beside
// the CRC.
constexpr size_t kCrcReadSize = 1024 * 1024;

std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Reads the `size` bytes at `offset` into `into`; else how the reading ends.
std::optional<ReadEnd> readAll(File& file, uint64_t offset, size_t size, uint8_t* into,
                               uint64_t* readTo) {
  const int64_t got = file.readAt(offset, into, size);
  if (got == static_cast<int64_t>(size)) return std::nullopt;
  *readTo = offset + size;
  return got < 0 ? ReadEnd::kError : ReadEnd::kShrank;
}

// The DFU CRC of the file's first `length` bytes, into `*crc`; else how the
// reading ends.
std::optional<ReadEnd> crcOf(File& file, uint64_t length, uint32_t* crc, uint64_t* readTo) {
  const size_t capacity = static_cast<size_t>(std::min<uint64_t>(kCrcReadSize, length));
  std::unique_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(capacity, 1)]);
  *crc = kDfuCrcStart;
  for (uint64_t offset = 0; offset < length;) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(capacity, length - offset));
    if (const auto end = readAll(file, offset, size, block.get(), readTo)) return end;
    *crc = dfuCrc(*crc, block.get(), size);
    offset += size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReadEnd> checkDfuSuffix(File& file, std::string* fault, uint64_t* readTo) {
  const uint64_t length = file.size();
  if (length < kDfuSuffixSize) {
    *fault = length == 0 ? "the file is empty"
                         : "the file holds " + std::to_string(length) +
                               " bytes, too few for a DFU suffix of 16";
    return ReadEnd::kEnd;
  }
  uint8_t suffix[kDfuSuffixSize];
  if (const auto end = readAll(file, length - kDfuSuffixSize, kDfuSuffixSize, suffix, readTo)) {
    return end;
  }
  if (suffix[8] != 'U' || suffix[9] != 'F' || suffix[10] != 'D' || suffix[11] != 16) {
    *fault = "the file has no DFU suffix: its last 16 bytes do not hold 'UFD' and the length 16";
    return ReadEnd::kEnd;
  }
  uint32_t crc;
  if (const auto end = crcOf(file, length - 4, &crc, readTo)) return end;
  const uint32_t stored = littleEndian32(suffix + 12);
  if (crc != stored) {
    *fault = "the DFU suffix's CRC is " + hex32(stored) + ", but the file's bytes give " +
             hex32(crc);
    return ReadEnd::kEnd;
  }
  return std::nullopt;
}
