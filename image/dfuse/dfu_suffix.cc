#include "image/dfuse/dfu_suffix.h"

#include <cstdio>

#include "platform/disk.h"

namespace {

std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

std::optional<ReadEnd> checkDfuSuffixTag(File& file, FormatFault* fault, uint64_t* readTo) {
  const uint64_t length = file.size();
  if (length < kDfuSuffixSize) {
    *fault = length == 0 ? FormatFault{ReasonCode::kEmptyFile, "the file is empty"}
                         : FormatFault{ReasonCode::kNotFormat,
                                       "the file holds " + std::to_string(length) +
                                           " bytes, too few for a DFU suffix of 16"};
    return ReadEnd::kEnd;
  }
  uint8_t suffix[kDfuSuffixSize];
  const int64_t got = file.readAt(length - kDfuSuffixSize, suffix, kDfuSuffixSize);
  if (got != static_cast<int64_t>(kDfuSuffixSize)) {
    *readTo = length;
    return got < 0 ? ReadEnd::kError : ReadEnd::kShrank;
  }
  if (suffix[8] != 'U' || suffix[9] != 'F' || suffix[10] != 'D' || suffix[11] != 16) {
    *fault = {ReasonCode::kNotFormat,
              "the file has no DFU suffix: its last 16 bytes do not hold 'UFD' and the length 16"};
    return ReadEnd::kEnd;
  }
  return std::nullopt;
}

std::string dfuCrcFault(uint32_t stored, uint32_t computed) {
  return "the DFU suffix's CRC is " + hex32(stored) + ", but the file's bytes give " +
         hex32(computed);
}
