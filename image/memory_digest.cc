#include "image/memory_digest.h"

#include <algorithm>
#include <vector>

namespace {

// The memory is read, and its holes hashed, this much at a time.
constexpr size_t kDigestBlock = size_t{1} << 20;

}  // namespace

std::optional<Sha256Digest> memoryDigest(const MemoryView& view) {
  Sha256 hash;
  std::vector<uint8_t> block(kDigestBlock);
  std::vector<uint8_t> erased;  // 0xFF bytes for the holes, made at the first
  uint64_t next = 0;            // the address after the last byte hashed
  for (size_t s = 0; s < view.spans.size(); ++s) {
    const MemorySpan& span = view.spans[s];
    // The hole before the span, hashed a block of 0xFF at a time, not kept.
    for (uint64_t hole = s == 0 ? 0 : span.address - next; hole > 0;) {
      if (erased.empty()) erased.assign(kDigestBlock, 0xFF);
      const size_t size = static_cast<size_t>(std::min<uint64_t>(hole, erased.size()));
      hash.update(erased.data(), size);
      hole -= size;
    }
    for (uint64_t done = 0; done < span.size;) {
      const size_t size = static_cast<size_t>(std::min<uint64_t>(span.size - done, block.size()));
      if (!view.read(span.address + done, block.data(), size)) return std::nullopt;
      hash.update(block.data(), size);
      done += size;
    }
    next = span.address + span.size;
  }
  return hash.finish();
}
