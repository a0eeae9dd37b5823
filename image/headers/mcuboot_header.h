// MCUboot's image header, recognised by its TLV area.
#ifndef FWVER_IMAGE_HEADERS_MCUBOOT_HEADER_H_
#define FWVER_IMAGE_HEADERS_MCUBOOT_HEADER_H_

#include <cstdint>
#include <optional>

#include "image/headers/header_kind.h"
#include "image/headers/memory_view.h"

constexpr uint32_t kMcubootMagic = 0x96F3B83D;

// The MCUboot header at `address`: its magic, a header size that holds the
// header, and the TLV area where the header's sizes put it (the protected
// area first, when the header gives it a size, as long as that size). Its
// version as the layout "mcuboot" prints it; its fields load_addr,
// header_size, image_size, flags and, from a protected TLV, security_counter.
std::optional<FoundHeader> recogniseMcuboot(const MemoryView& view, uint64_t address);

#endif  // FWVER_IMAGE_HEADERS_MCUBOOT_HEADER_H_
