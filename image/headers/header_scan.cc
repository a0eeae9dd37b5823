#include "image/headers/header_scan.h"

#include <algorithm>
#include <utility>

#include "image/headers/esp_descriptors.h"
#include "image/headers/mcuboot_header.h"
#include "image/headers/zephyr_bindesc.h"
#include "image/little_endian.h"

namespace {

constexpr size_t kScanBlockBytes = size_t{1} << 20;
constexpr uint32_t kZephyrMagicLow = static_cast<uint32_t>(kZephyrMagic);

// The kind whose magic starts the aligned word `word`, if any (the ESP
// bootloader's: its magic byte, left to the image byte below to confirm).
std::optional<HeaderKind> kindOfWord(uint32_t word) {
  switch (word) {
    case kMcubootMagic: return HeaderKind::kMcuboot;
    case kEspAppMagic: return HeaderKind::kEspApp;
    case kZephyrMagicLow: return HeaderKind::kZephyr;
    default: break;
  }
  if ((word & 0xFF) == kEspBootMagic) return HeaderKind::kEspBoot;
  return std::nullopt;
}

// Looks at each aligned word of `block` (`size` bytes, a multiple of 4,
// from `address`) and appends the headers that start there.
void scanBlock(const MemoryView& view, const uint8_t* block, size_t size, uint64_t address,
               std::vector<FoundHeader>* found) {
  for (size_t at = 0; at < size; at += 4) {
    const std::optional<HeaderKind> kind = kindOfWord(littleEndian32(block + at));
    if (!kind) continue;
    if (*kind == HeaderKind::kEspBoot && at >= kEspBootDescriptorOffset &&
        block[at - kEspBootDescriptorOffset] != kEspImageMagic) {
      continue;
    }
    if (std::optional<FoundHeader> header = recogniseHeader(*kind, view, address + at)) {
      found->push_back(std::move(*header));
    }
  }
}

// Scans the aligned words that lie whole in `span`.
void scanSpan(const MemoryView& view, const MemorySpan& span, std::vector<uint8_t>* buffer,
              std::vector<FoundHeader>* found) {
  const uint64_t skip = (4 - span.address % 4) % 4;
  if (span.size < skip + 4) return;
  uint64_t address = span.address + skip;
  uint64_t words = (span.size - skip) / 4 * 4;  // bytes in whole aligned words
  while (words > 0) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(words, kScanBlockBytes));
    if (!view.read(address, buffer->data(), size)) return;
    scanBlock(view, buffer->data(), size, address, found);
    words -= size;
    address += size;  // wraps to 0 only after the last block
  }
}

}  // namespace

std::optional<FoundHeader> recogniseHeader(HeaderKind kind, const MemoryView& view,
                                           uint64_t address) {
  switch (kind) {
    case HeaderKind::kMcuboot: return recogniseMcuboot(view, address);
    case HeaderKind::kEspApp: return recogniseEspApp(view, address);
    case HeaderKind::kEspBoot: return recogniseEspBoot(view, address);
    case HeaderKind::kZephyr: return recogniseZephyr(view, address);
  }
  return std::nullopt;
}

std::vector<FoundHeader> scanHeaders(const MemoryView& view) {
  std::vector<FoundHeader> found;
  uint64_t widest = 0;
  for (const MemorySpan& span : view.spans) widest = std::max(widest, span.size);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(widest, kScanBlockBytes)));
  for (const MemorySpan& span : view.spans) scanSpan(view, span, &buffer, &found);
  return found;
}
