#include "version/version_locations.h"

#include <cinttypes>
#include <cstdio>

bool LocationSet::operator==(const LocationSet& other) const {
  if (chosen != other.chosen || locations.size() != other.locations.size()) return false;
  for (size_t i = 0; i < locations.size(); ++i) {
    const VersionLocation& a = locations[i];
    const VersionLocation& b = other.locations[i];
    if (a.targetAddress != b.targetAddress || a.versionOffset != b.versionOffset ||
        a.minimumDataLength != b.minimumDataLength || a.builder != b.builder) {
      return false;
    }
  }
  return true;
}

const LocationSet& builtInLocations() {
  static const LocationSet builtIn{{versionLocations.begin(), versionLocations.end()}, false};
  return builtIn;
}

VersionLocation chosenLocation(uint32_t address, uint32_t offset) {
  return {address, offset, 0, VersionBuilder::kBytes};
}

uint32_t mostDataBytesAt(uint32_t address) {
  // A count of 255 less the address bytes and the checksum.
  const uint32_t addressBytes = address <= 0xFFFF ? 2 : address <= 0xFFFFFF ? 3 : 4;
  return 255 - addressBytes - 1;
}

const VersionLocation* findVersionLocation(const LocationSet& set, uint32_t address) {
  for (const VersionLocation& location : set.locations) {
    if (location.targetAddress == address) return &location;
  }
  return nullptr;
}

std::string addressText(uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, address);
  return text;
}

std::string locationListText(const LocationSet& set) {
  std::string text;
  for (const VersionLocation& location : set.locations) {
    text += (text.empty() ? "" : ", ") + addressText(location.targetAddress);
    if (set.chosen && location.versionOffset != 0) {
      text += "+" + std::to_string(location.versionOffset);
    }
  }
  return text;
}

uint64_t requiredDataLength(const VersionLocation& location) {
  const uint64_t reach = uint64_t{location.versionOffset} + 4;
  return location.minimumDataLength > reach ? location.minimumDataLength : reach;
}

std::optional<VersionClass> decideRecord(const LocationSet& set, uint32_t address,
                                         uint64_t dataLength, const uint8_t* leadingData,
                                         const std::string& fileName) {
  const VersionLocation* location = findVersionLocation(set, address);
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
