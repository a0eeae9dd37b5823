#include "version/version_locations.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

bool LocationSet::operator==(const LocationSet& other) const {
  if (chosen != other.chosen || locations.size() != other.locations.size()) return false;
  for (size_t i = 0; i < locations.size(); ++i) {
    const VersionLocation& a = locations[i];
    const VersionLocation& b = other.locations[i];
    if (a.targetAddress != b.targetAddress || a.versionOffset != b.versionOffset ||
        a.minimumDataLength != b.minimumDataLength || a.builder != b.builder ||
        !(a.layout == b.layout)) {
      return false;
    }
  }
  return true;
}

const LocationSet& builtInLocations() {
  static const LocationSet builtIn{{versionLocations.begin(), versionLocations.end()}, false};
  return builtIn;
}

// The zero minimum leaves offset plus layout size as the need: offset 16 with a four-byte layout
// needs 20.
VersionLocation chosenLocation(uint32_t address, uint32_t offset, VersionLayout layout) {
  return {address, offset, 0, VersionBuilder::kBytes, layout};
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
  bool layouts = false;
  // One named layout gives every entry a suffix, so all are checked before the first is written.
  for (const VersionLocation& location : set.locations) layouts |= location.layout.named;
  std::string text;
  for (const VersionLocation& location : set.locations) {
    text += (text.empty() ? "" : ", ") + addressText(location.targetAddress);
    // The built-in 0x86000 has offset 16 too, but its set is not chosen, so it is listed bare.
    if (set.chosen && location.versionOffset != 0) {
      text += "+" + std::to_string(location.versionOffset);
    }
    if (layouts) text += ":" + layoutName(location.layout);
  }
  return text;
}

uint64_t requiredDataLength(const VersionLocation& location) {
  // Widened before adding, so a large 32-bit offset cannot wrap to a small reach.
  const uint64_t reach = uint64_t{location.versionOffset} + location.layout.size;
  return location.minimumDataLength > reach ? location.minimumDataLength : reach;
}

uint64_t leadingBytesToRead(const VersionLocation& location, uint64_t dataLength) {
  const uint64_t wanted = std::max<uint64_t>(kVersionDataSpan, requiredDataLength(location));
  return std::min(dataLength, wanted);
}

std::optional<VersionClass> decideRecord(const LocationSet& set, uint32_t address,
                                         uint64_t dataLength, const uint8_t* leadingData,
                                         const std::string& fileName) {
  const VersionLocation* location = findVersionLocation(set, address);
  if (location == nullptr ||
      dataWithin32Bits(address, dataLength) < requiredDataLength(*location)) {
    return std::nullopt;
  }
  return decideField(*location, leadingData + location->versionOffset, fileName);
}

std::optional<VersionClass> decideField(const VersionLocation& location, const uint8_t* b,
                                        const std::string& fileName) {
  if (location.builder == VersionBuilder::kWord) {
    // Bytes 3 4 1 2 become 0x01020304. The casts keep a b[2] of 0x80 or more out of int's sign
    // bit.
    const uint32_t word = uint32_t{b[2]} << 24 | uint32_t{b[3]} << 16 |
                          uint32_t{b[0]} << 8 | uint32_t{b[1]};
    return VersionClass::fromVersionWord(word, fileName);
  }
  if (layoutRefusal(location.layout, b)) return std::nullopt;
  return VersionClass::fromLayout(location.layout, b, fileName);
}
