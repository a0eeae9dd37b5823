// Finding the firmware headers in an image's memory: one kind at one
// address, or every kind at every 4-byte-aligned address.
#ifndef FWVER_IMAGE_HEADERS_HEADER_SCAN_H_
#define FWVER_IMAGE_HEADERS_HEADER_SCAN_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "image/headers/header_kind.h"
#include "image/headers/memory_view.h"

class WorkPool;

// The header of `kind` that starts at `address`, checked beyond its magic;
// none there (and none at an address that is not a multiple of 4).
std::optional<FoundHeader> recogniseHeader(HeaderKind kind, const MemoryView& view,
                                           uint64_t address);

// Every header of every kind in the view, by address. The spans are read
// a block of 1 MiB at a time; a header is checked only where its magic
// stands. With a pool, the blocks are scanned on its threads, and the
// view's read must be safe to call from several at once. A read that
// fails leaves the rest unscanned (without a pool) or that block (with
// one): the view's owner tells why.
std::vector<FoundHeader> scanHeaders(const MemoryView& view, WorkPool* pool = nullptr);

#endif  // FWVER_IMAGE_HEADERS_HEADER_SCAN_H_
