#include "image/image_memory.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/disk.h"

namespace {

// One past the highest address that a record's byte may stand at.
constexpr uint64_t kAddressEnd = uint64_t{1} << 32;

}  // namespace

void ImageMemory::addFileBytes(uint64_t address, uint64_t offset, uint64_t size) {
  if (size == 0) return;
  clipped_ |= address >= kAddressEnd || size > kAddressEnd - address;
  if (address >= kAddressEnd) return;
  add(address, address + std::min(size, kAddressEnd - address), true, offset);
}

void ImageMemory::addBytes(uint64_t address, const uint8_t* data, size_t size) {
  if (size == 0) return;
  clipped_ |= address >= kAddressEnd || size > kAddressEnd - address;
  if (address >= kAddressEnd) return;
  const uint64_t end = address + std::min<uint64_t>(size, kAddressEnd - address);
  const uint64_t from = kept_.size();
  if (!kept_.append(data, static_cast<size_t>(end - address))) {
    fail(ReadEnd::kError);
    return;
  }
  add(address, end, false, from);
}

void ImageMemory::add(uint64_t address, uint64_t end, bool inFile, uint64_t from) {
  // The runs already held that overlap or touch [address, end): the record
  // fills the gaps between them, and they become one run with it. Each run
  // is passed over once before it is merged away, so that records over
  // many earlier ones cost no more than their number.
  auto run = covered_.upper_bound(address);
  if (run != covered_.begin() && std::prev(run)->second >= address) --run;
  uint64_t first = address;
  uint64_t last = end;
  uint64_t at = address;  // the record's bytes below `at` are placed or held
  while (run != covered_.end() && run->first <= end) {
    if (run->first > at) place(at, Piece{run->first, inFile, from + (at - address)});
    at = std::max(at, run->second);
    first = std::min(first, run->first);
    last = std::max(last, run->second);
    run = covered_.erase(run);
  }
  if (at < end) place(at, Piece{end, inFile, from + (at - address)});
  covered_.emplace(first, last);
}

void ImageMemory::place(uint64_t start, const Piece& piece) {
  held_ += piece.end - start;
  auto at = pieces_.lower_bound(start);
  if (at != pieces_.begin()) {
    Piece& before = std::prev(at)->second;
    const uint64_t beforeStart = std::prev(at)->first;
    if (before.end == start && before.inFile == piece.inFile &&
        before.from + (start - beforeStart) == piece.from) {
      before.end = piece.end;
      return;
    }
  }
  pieces_.emplace_hint(at, start, piece);
}

bool ImageMemory::read(uint64_t address, uint8_t* buffer, size_t size) {
  auto at = pieces_.upper_bound(address);
  if (at == pieces_.begin()) return false;
  --at;
  while (size > 0) {
    if (at == pieces_.end() || at->first > address || at->second.end <= address) return false;
    const Piece& piece = at->second;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(size, piece.end - address));
    const uint64_t from = piece.from + (address - at->first);
    if (!piece.inFile) {
      if (!kept_.readAt(from, buffer, count)) {
        fail(ReadEnd::kError);
        return false;
      }
    } else {
      const int64_t got = file_.readAt(from, buffer, count);
      readUpTo(from + count);
      if (got != static_cast<int64_t>(count)) {
        fail(got < 0 ? ReadEnd::kError : ReadEnd::kShrank);
        return false;
      }
    }
    buffer += count;
    size -= count;
    address += count;
    ++at;
  }
  return true;
}

void ImageMemory::fail(ReadEnd end) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) failure_ = end;
}

void ImageMemory::readUpTo(uint64_t end) {
  uint64_t held = readTo_.load();
  while (held < end && !readTo_.compare_exchange_weak(held, end)) {
  }
}

MemoryView ImageMemory::view() {
  if (!kept_.seal()) fail(ReadEnd::kError);
  MemoryView view;
  view.spans.reserve(covered_.size());
  for (const auto& [start, end] : covered_) view.spans.push_back({start, end - start});
  view.read = [this](uint64_t address, uint8_t* buffer, size_t size) {
    return size == 0 || read(address, buffer, size);
  };
  return view;
}
