// A block of Zephyr's binary descriptors: an 8-byte magic, then tagged
// entries up to the end tag.
#ifndef FWVER_IMAGE_HEADERS_ZEPHYR_BINDESC_H_
#define FWVER_IMAGE_HEADERS_ZEPHYR_BINDESC_H_

#include <cstdint>
#include <optional>
#include <string>

#include "image/headers/header_kind.h"
#include "image/headers/memory_view.h"

constexpr uint64_t kZephyrMagic = 0xB9863E5A7EA46046;
constexpr uint16_t kZephyrEndTag = 0xFFFF;
// The most bytes a block may take, its magic and end tag with them: a
// block holds a few dozen descriptors, and a scan must not walk far from
// every magic it meets.
constexpr uint64_t kMostZephyrBlockBytes = 0x10000;

// The descriptor id's name among the fields ("app_version_major"), or
// "id_0xNNN" for an id of the application's own.
std::string zephyrDescriptorName(uint16_t id);

// The block at `address`: its magic, then entries each of a known type
// (a uint of 4 bytes, a NUL-terminated printable string, bytes) that the
// image holds, up to the end tag. Its version the app version string, or
// else the kernel version string, or none; every other entry a field.
std::optional<FoundHeader> recogniseZephyr(const MemoryView& view, uint64_t address);

#endif  // FWVER_IMAGE_HEADERS_ZEPHYR_BINDESC_H_
