/*
 * Turns a view's spans or a reference's records into the same kind of byte map, so the two can be
 * compared directly. emplace leaves a taken address alone, so the earlier span or record keeps it.
 */
#include "testing/memory_bytes.h"

#include <gtest/gtest.h>

#include <string>

MemoryBytes bytesOfView(const MemoryView& view) {
  MemoryBytes bytes;
  for (const MemorySpan& span : view.spans) {
    std::vector<uint8_t> data(span.size);
    if (!view.read(span.address, data.data(), data.size())) {
      ADD_FAILURE() << "the span at " << span.address << " of " << span.size
                    << " bytes cannot be read";
      continue;
    }
    for (uint64_t i = 0; i < span.size; ++i) bytes.emplace(span.address + i, data[i]);
  }
  return bytes;
}

MemoryBytes bytesOfRecords(const std::vector<ReferenceBytes>& records) {
  MemoryBytes bytes;
  for (const ReferenceBytes& record : records) {
    // The loop stops at the last address below 2^32.
    for (uint64_t i = 0; i < record.bytes.size() && record.address + i < (uint64_t{1} << 32);
         ++i) {
      bytes.emplace(record.address + i, static_cast<uint8_t>(record.bytes[i]));  // first holds
    }
  }
  return bytes;
}
