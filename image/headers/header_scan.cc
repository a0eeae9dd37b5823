#include "image/headers/header_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "image/headers/esp_descriptors.h"
#include "image/headers/mcuboot_header.h"
#include "image/headers/zephyr_bindesc.h"
#include "image/little_endian.h"
#include "read/work_pool.h"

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

// Reads of a view through a window of its bytes, within one span.
class ReadWindowOf {
 public:
  explicit ReadWindowOf(const MemoryView& view) : view_(view) {}

  bool read(uint64_t at, uint8_t* buffer, size_t count) {
    if (count == 0) return true;
    if (!holds(at, count)) fill(at);
    if (!holds(at, count)) return view_.read(at, buffer, count);
    std::memcpy(buffer, bytes_.data() + (at - start_), count);
    return true;
  }

 private:
  static constexpr uint64_t kWindow = 64 * 1024;

  bool holds(uint64_t at, size_t count) const {
    return at >= start_ && at - start_ <= bytes_.size() && count <= bytes_.size() - (at - start_);
  }
  // The window from the page of `at` on, up to kWindow bytes of its span.
  void fill(uint64_t at) {
    bytes_.clear();
    const auto span = std::upper_bound(
        view_.spans.begin(), view_.spans.end(), at,
        [](uint64_t a, const MemorySpan& s) { return a < s.address; });
    if (span == view_.spans.begin()) return;
    const MemorySpan& in = *std::prev(span);
    if (at - in.address >= in.size) return;
    start_ = std::max(in.address, at & ~uint64_t{4095});
    const uint64_t size = std::min(kWindow, in.size - (start_ - in.address));
    bytes_.resize(static_cast<size_t>(size));
    if (!view_.read(start_, bytes_.data(), bytes_.size())) bytes_.clear();
  }

  const MemoryView& view_;
  uint64_t start_ = 0;
  std::vector<uint8_t> bytes_;
};

// Looks at each aligned word of `block` (`size` bytes, a multiple of 4,
// from `address`) and appends the headers that start there.
void scanBlock(const MemoryView& view, const uint8_t* block, size_t size, uint64_t address,
               std::vector<FoundHeader>* found) {
  // The recognisers read the block's own bytes from it, and other bytes
  // through a window: a block full of magic words, each checked by bytes a
  // fixed distance on, costs a read of the memory a window, not one each.
  ReadWindowOf window(view);
  MemoryView held;
  held.read = [&window, block, size, address](uint64_t at, uint8_t* buffer, size_t count) {
    if (at >= address && at - address <= size && count <= size - (at - address)) {
      if (count > 0) std::memcpy(buffer, block + (at - address), count);
      return true;
    }
    return window.read(at, buffer, count);
  };
  for (size_t at = 0; at < size; at += 4) {
    const std::optional<HeaderKind> kind = kindOfWord(littleEndian32(block + at));
    if (!kind) continue;
    if (*kind == HeaderKind::kEspBoot && at >= kEspBootDescriptorOffset &&
        block[at - kEspBootDescriptorOffset] != kEspImageMagic) {
      continue;
    }
    if (std::optional<FoundHeader> header = recogniseHeader(*kind, held, address + at)) {
      found->push_back(std::move(*header));
    }
  }
}

// A piece of a scan: `size` bytes of whole aligned words from `address`,
// at most a block, all in one span.
struct ScanBlock {
  uint64_t address;
  size_t size;
};

// The blocks of the aligned words that lie whole in each span, in address
// order.
std::vector<ScanBlock> blocksOf(const MemoryView& view) {
  std::vector<ScanBlock> blocks;
  for (const MemorySpan& span : view.spans) {
    const uint64_t skip = (4 - span.address % 4) % 4;
    if (span.size < skip + 4) continue;
    uint64_t address = span.address + skip;
    uint64_t words = (span.size - skip) / 4 * 4;  // bytes in whole aligned words
    while (words > 0) {
      const size_t size = static_cast<size_t>(std::min<uint64_t>(words, kScanBlockBytes));
      blocks.push_back({address, size});
      words -= size;
      address += size;  // wraps to 0 only after the last block
    }
  }
  return blocks;
}

// Scans one block through `buffer`; false when the view could not read it.
bool scanOne(const MemoryView& view, const ScanBlock& block, std::vector<uint8_t>* buffer,
             std::vector<FoundHeader>* found) {
  buffer->resize(block.size);
  if (!view.read(block.address, buffer->data(), block.size)) return false;
  scanBlock(view, buffer->data(), block.size, block.address, found);
  return true;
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

std::vector<FoundHeader> scanHeaders(const MemoryView& view, WorkPool* pool) {
  const std::vector<ScanBlock> blocks = blocksOf(view);
  std::vector<FoundHeader> found;
  if (pool == nullptr || blocks.size() < 2) {
    std::vector<uint8_t> buffer;
    for (const ScanBlock& block : blocks) {
      // A span that cannot be read is left; the view's owner tells why.
      if (!scanOne(view, block, &buffer, &found)) break;
    }
    return found;
  }
  // Each block on a thread of the pool, its headers kept apart, then all
  // of them in the blocks' order, which is the addresses' order.
  std::vector<std::vector<FoundHeader>> each(blocks.size());
  forEachIndex(*pool, blocks.size(), [&](size_t i) {
    std::vector<uint8_t> buffer;
    scanOne(view, blocks[i], &buffer, &each[i]);
  });
  for (std::vector<FoundHeader>& headers : each) {
    for (FoundHeader& header : headers) found.push_back(std::move(header));
  }
  return found;
}
