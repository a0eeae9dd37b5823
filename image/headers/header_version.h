// A found header's version as the rest of fwver handles versions: in the
// layout its kind stores it in, so that --expect orders it and the report
// aligns it as any other.
#ifndef FWVER_IMAGE_HEADERS_HEADER_VERSION_H_
#define FWVER_IMAGE_HEADERS_HEADER_VERSION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/headers/header_kind.h"
#include "version/version_class.h"
#include "version/version_layout.h"

// The layout of the versions of `kind`: mcuboot's, u32le for an ESP
// bootloader's number, text for the others.
VersionLayout headerVersionLayout(HeaderKind kind);

// Where a header of `kind` keeps its version: its offset from the
// header's address (mcuboot 20, esp-app 16, esp-boot 4); none for a kind
// whose version has no place of its own (zephyr's is an entry).
std::optional<uint32_t> headerVersionOffset(HeaderKind kind);

// The version of `header`, found in the file `fileName`; valid only when
// the header names one.
VersionClass headerVersionOf(const FoundHeader& header, const std::string& fileName);

// What a name of headers names: every header of a kind ("mcuboot"), or
// the one at an address ("mcuboot@0x10000", hex in either case).
struct HeaderName {
  HeaderKind kind = HeaderKind::kMcuboot;
  std::optional<uint64_t> address;
};

// The headers that `name` names; none for a name of no kind.
std::optional<HeaderName> headerNameOf(std::string_view name);

// The name as a scan writes it: "mcuboot", or "mcuboot@0x3F400020".
std::string headerNameText(const HeaderName& name);

// The name of a found header: its kind and address, "mcuboot@0x10000".
std::string headerName(const FoundHeader& header);

#endif  // FWVER_IMAGE_HEADERS_HEADER_VERSION_H_
