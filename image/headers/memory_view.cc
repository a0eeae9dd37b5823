/*
 * Serves one flat buffer as a view of at most one span, read by bounds-checked copies.
 */
#include "image/headers/memory_view.h"

#include <cstring>

MemoryView memoryViewOf(const uint8_t* bytes, size_t size, uint64_t address) {
  const uint64_t room = UINT64_MAX - address;  // the addresses above the first
  // At address 2^64 - 16 the room is 15, so 32 bytes clip to 16.
  const uint64_t held = size == 0 ? 0 : (size - 1 > room ? room + 1 : size);
  MemoryView view;
  if (held == 0) {
    view.read = [](uint64_t, uint8_t*, size_t) { return false; };
    return view;
  }
  view.spans.push_back({address, held});
  view.read = [bytes, held, address](uint64_t at, uint8_t* buffer, size_t count) {
    // Subtracting instead of adding keeps a huge count from wrapping past the check.
    if (at < address || at - address > held || count > held - (at - address)) return false;
    if (count > 0) std::memcpy(buffer, bytes + (at - address), count);  // buffer may be null
    return true;
  };
  return view;
}
