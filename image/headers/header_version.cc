/*
 * Ties found headers to version classes and to the textual names of headers. headerVersionOf takes
 * the layout from the kind and then fills either the text or the numbers to suit it. headerNameOf
 * parses KIND or KIND@0xHEX, and headerNameText writes a name back from the same two parts.
 */
#include "image/headers/header_version.h"

#include <string>

#include "version/version_locations.h"

VersionLayout headerVersionLayout(HeaderKind kind) {
  VersionLayout layout;
  switch (kind) {
    case HeaderKind::kMcuboot: layout.kind = LayoutKind::kMcuboot; break;
    case HeaderKind::kEspBoot: layout.kind = LayoutKind::kU32le; break;
    case HeaderKind::kEspApp:
    case HeaderKind::kZephyr:
      layout.kind = LayoutKind::kString;
      layout.size = kMostStringBytes;
      break;
  }
  return layout;
}

std::optional<uint32_t> headerVersionOffset(HeaderKind kind) {
  switch (kind) {
    case HeaderKind::kMcuboot: return 20;
    case HeaderKind::kEspApp: return 16;
    case HeaderKind::kEspBoot: return 4;
    case HeaderKind::kZephyr: break;
  }
  return std::nullopt;
}

VersionClass headerVersionOf(const FoundHeader& header, const std::string& fileName) {
  VersionClass version;
  version.fileName = fileName;
  version.layout = headerVersionLayout(header.kind);
  // Returns before valid is set, yet with the file name and the kind's layout already filled in.
  if (header.version.empty()) return version;
  if (version.layout.kind == LayoutKind::kString) {
    version.text = header.version;
  } else {
    int64_t* const numbers[] = {&version.ver1, &version.ver2, &version.ver3, &version.ver4};
    // Copies at most four numbers: 1.4.2+7 fills ver1 to ver4, while a single number sets ver1
    // alone.
    for (size_t i = 0; i < header.numbers.size() && i < 4; ++i) *numbers[i] = header.numbers[i];
  }
  version.valid = true;
  return version;
}

std::optional<HeaderName> headerNameOf(std::string_view name) {
  const size_t at = name.find('@');
  const std::string_view kind = name.substr(0, at);
  for (const HeaderKind known : kHeaderKinds) {
    if (kind != headerKindName(known)) continue;
    if (at == std::string_view::npos) return HeaderName{known, std::nullopt};
    // KIND@0xHEX: up to 16 hex digits.
    const std::string_view digits = name.substr(at + 1);
    // Sizes 3 to 18 count the "0x", which leaves 1 to 16 digits. Together with the hex-only check
    // below, this means stoull always has a digit to parse and a value that fits 64 bits.
    if (digits.size() < 3 || digits.size() > 18 || digits.substr(0, 2) != "0x") break;
    if (digits.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string_view::npos) break;
    return HeaderName{known, std::stoull(std::string(digits.substr(2)), nullptr, 16)};
  }
  return std::nullopt;
}

std::string headerNameText(const HeaderName& name) {
  std::string text = headerKindName(name.kind);
  if (name.address) text += "@" + addressText(*name.address);
  return text;
}

std::string headerName(const FoundHeader& header) {
  return headerNameText(HeaderName{header.kind, header.address});
}
