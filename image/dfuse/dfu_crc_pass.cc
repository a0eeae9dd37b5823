#include "image/dfuse/dfu_crc_pass.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "image/dfuse/dfu_crc.h"
#include "image/little_endian.h"
#include "platform/disk.h"

namespace {

// Reads at least this much at once, so that the calls cost little beside
// the CRC.
constexpr size_t kPassRead = 1024 * 1024;

}  // namespace

DfuCrcPass::DfuCrcPass(File& file)
    : file_(file),
      length_(file.size()),
      capacity_(static_cast<size_t>(std::min<uint64_t>(kPassRead + kMostView, length_))),
      buffer_(new uint8_t[std::max<size_t>(capacity_, 1)]),
      crc_(kDfuCrcStart) {}

std::optional<ReadEnd> DfuCrcPass::view(uint64_t offset, size_t size, const uint8_t** at) {
  // The walk moves forward: bytes behind the pass are no longer held, and
  // reading them again would take them from a file that may have changed.
  if (offset < start_) throw std::logic_error("the DFU CRC pass was asked to go back");
  // The walk keeps within the size the file had when it was opened.
  if (size > length_ || offset > length_ - size) return ReadEnd::kShrank;
  while (offset + size > start_ + held_) {
    // Keeps the held bytes from `offset` on, fewer than `size`.
    const uint64_t keepFrom = std::min(offset, start_ + held_);
    const size_t dropped = static_cast<size_t>(keepFrom - start_);
    std::memmove(buffer_.get(), buffer_.get() + dropped, held_ - dropped);
    held_ -= dropped;
    start_ = keepFrom;
    if (const auto end = readOn()) return end;
  }
  *at = buffer_.get() + (offset - start_);
  return std::nullopt;
}

std::optional<ReadEnd> DfuCrcPass::finish() {
  while (start_ + held_ < length_) {
    start_ += held_;
    held_ = 0;
    if (const auto end = readOn()) return end;
  }
  return std::nullopt;
}

uint32_t DfuCrcPass::stored() const { return littleEndian32(last_); }

std::optional<ReadEnd> DfuCrcPass::readOn() {
  const uint64_t from = start_ + held_;
  const size_t size = static_cast<size_t>(std::min<uint64_t>(capacity_ - held_, length_ - from));
  uint8_t* const into = buffer_.get() + held_;
  readTo_ = from + size;
  const int64_t got = file_.readAt(from, into, size);
  if (got != static_cast<int64_t>(size)) return got < 0 ? ReadEnd::kError : ReadEnd::kShrank;
  held_ += size;
  // The CRC covers every byte but the last four, which store it.
  const uint64_t crcEnd = length_ - 4;
  if (from < crcEnd) {
    crc_ = dfuCrc(crc_, into, static_cast<size_t>(std::min<uint64_t>(size, crcEnd - from)));
  }
  for (uint64_t at = std::max(from, crcEnd); at < from + size; ++at) {
    last_[at - crcEnd] = into[at - from];
  }
  return std::nullopt;
}
