#include "version/version_locations.h"

#include <cinttypes>
#include <cstdio>

const VersionLocation* findVersionLocation(uint32_t address) {
  for (const VersionLocation& location : versionLocations) {
    if (location.targetAddress == address) return &location;
  }
  return nullptr;
}

std::string addressText(uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, address);
  return text;
}

uint64_t requiredDataLength(const VersionLocation& location) {
  const uint64_t reach = uint64_t{location.versionOffset} + 4;
  return location.minimumDataLength > reach ? location.minimumDataLength : reach;
}

std::optional<VersionClass> decideRecord(uint32_t address, uint64_t dataLength,
                                         const uint8_t* leadingData,
                                         const std::string& fileName) {
  const VersionLocation* location = findVersionLocation(address);
  if (location == nullptr || dataLength < requiredDataLength(*location)) {
    return std::nullopt;
  }
  const uint8_t* b = leadingData + location->versionOffset;
  if (location->builder == VersionBuilder::kWord) {
    const uint32_t word = uint32_t{b[2]} << 24 | uint32_t{b[3]} << 16 |
                          uint32_t{b[0]} << 8 | uint32_t{b[1]};
    return VersionClass::fromVersionWord(word, fileName);
  }
  return VersionClass::fromVersionBytes(b[0], b[1], b[2], b[3], fileName);
}
