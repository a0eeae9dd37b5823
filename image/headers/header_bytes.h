// What the header recognisers share: bytes read through a view, sums of
// addresses that must not wrap, and the strings of fixed-size fields.
#ifndef FWVER_IMAGE_HEADERS_HEADER_BYTES_H_
#define FWVER_IMAGE_HEADERS_HEADER_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/headers/memory_view.h"

// `size` bytes at `address`; none where the view lacks one of them.
std::optional<std::vector<uint8_t>> readHeaderBytes(const MemoryView& view, uint64_t address,
                                                    size_t size);

// `address` + `offset`; none when the sum passes 2^64 - 1.
std::optional<uint64_t> addressAfter(uint64_t address, uint64_t offset);

// The string in a field of `size` bytes: printable ASCII up to a NUL
// within the field (nothing before it: the empty string); none when the
// field has no NUL, or a byte before it that is not printable.
std::optional<std::string> fieldString(const uint8_t* bytes, size_t size);

#endif  // FWVER_IMAGE_HEADERS_HEADER_BYTES_H_
