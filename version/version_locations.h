// The places in an image where a firmware version is stored, and the rule
// that decides whether one record of an image carries the version.
#ifndef FWVER_VERSION_VERSION_LOCATIONS_H_
#define FWVER_VERSION_VERSION_LOCATIONS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "version/version_class.h"

// How a location turns its four version bytes into a version.
enum class VersionBuilder { kBytes, kWord };

// One place where a version is stored: a record that starts exactly at
// targetAddress carries the version at versionOffset in its data.
struct VersionLocation {
  uint32_t targetAddress;
  uint32_t versionOffset;      // index of the first of the four version bytes
  uint32_t minimumDataLength;  // 0: a record of any length counts
  VersionBuilder builder;
};

inline constexpr std::array<VersionLocation, 6> versionLocations = {{
    {0x82000, 0, 0, VersionBuilder::kBytes},
    {0x86000, 16, 20, VersionBuilder::kWord},
    {0x86008, 0, 0, VersionBuilder::kBytes},
    {0x108010, 0, 0, VersionBuilder::kBytes},
    {0x3D8010, 0, 0, VersionBuilder::kBytes},
    {0x3DC010, 0, 0, VersionBuilder::kBytes},
}};

// The locations that one run reads: the built-in six, or those chosen on
// the command line in their place.
struct LocationSet {
  std::vector<VersionLocation> locations;
  bool chosen = false;  // chosen on the command line

  bool operator==(const LocationSet& other) const;
};

// The most locations a run can choose: few enough that the readers' tables
// give each one a place of its own.
constexpr size_t kMostLocations = 16;

// The built-in six, as one set.
const LocationSet& builtInLocations();

// A location chosen on the command line: a record that starts at `address`
// with at least offset + 4 data bytes, the version at `offset`.
VersionLocation chosenLocation(uint32_t address, uint32_t offset);

// The most data bytes that a record at `address` can carry in every format
// that fwver reads (an S-record line of the narrowest type that holds the
// address is the least).
uint32_t mostDataBytesAt(uint32_t address);

// Leading data bytes of a record that any location can read: enough for
// an offset that fits every record.
constexpr size_t kVersionDataSpan = 256;

// The location of `set` whose target address is `address`, or null.
const VersionLocation* findVersionLocation(const LocationSet& set, uint32_t address);

// An address as the tool writes it: "0x" and upper-case hex ("0x3D8010").
std::string addressText(uint64_t address);

// The locations of `set` as a list: "0x82000, 0x86000, ..."; a chosen
// location whose version is not at its start with "+OFFSET".
std::string locationListText(const LocationSet& set);

// The data bytes a record at `location` must carry to hold the version: its
// minimum, and never fewer than reach the last of the four version bytes.
uint64_t requiredDataLength(const VersionLocation& location);

// Decides one record of an image by the locations of `set`. `leadingData`
// holds the record's first min(dataLength, kVersionDataSpan) data bytes. A
// record that starts at a location but is shorter than requiredDataLength
// carries no version. Returns the version when the record carries one.
std::optional<VersionClass> decideRecord(const LocationSet& set, uint32_t address,
                                         uint64_t dataLength, const uint8_t* leadingData,
                                         const std::string& fileName);

#endif  // FWVER_VERSION_VERSION_LOCATIONS_H_
