/*
 * Bounds-checked helpers for the recognisers: each gives nullopt rather than partial bytes, a
 * wrapped address or an unterminated string.
 */
#include "image/headers/header_bytes.h"

std::optional<std::vector<uint8_t>> readHeaderBytes(const MemoryView& view, uint64_t address,
                                                    size_t size) {
  std::vector<uint8_t> bytes(size);
  if (!view.read(address, bytes.data(), size)) return std::nullopt;
  return bytes;
}

std::optional<uint64_t> addressAfter(uint64_t address, uint64_t offset) {
  // The subtraction cannot underflow, whereas a test on the sum would come after it had wrapped.
  if (offset > UINT64_MAX - address) return std::nullopt;
  return address + offset;
}

std::optional<std::string> fieldString(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == 0) return std::string(reinterpret_cast<const char*>(bytes), i);
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return std::nullopt;
  }
  return std::nullopt;
}
