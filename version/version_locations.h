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
#include "version/version_layout.h"

// How a location turns its four version bytes into a version.
enum class VersionBuilder { kBytes, kWord };

// One place where a version is stored: a record that starts exactly at
// targetAddress carries the version at versionOffset in its data, in the
// bytes that its layout reads.
struct VersionLocation {
  uint32_t targetAddress;
  uint32_t versionOffset;      // index of the first of the version bytes
  uint32_t minimumDataLength;  // 0: a record of any length counts
  VersionBuilder builder;
  VersionLayout layout = {};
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
// with at least offset + the layout's bytes, the version at `offset`.
VersionLocation chosenLocation(uint32_t address, uint32_t offset, VersionLayout layout = {});

// The most that a location's offset and its layout's bytes come to: the
// data bytes a record must carry for the version never number more.
constexpr uint32_t kMostVersionReach = 65535;

// The leading data bytes that a reader of binary images reads at once of
// a record at a location: enough for most locations.
constexpr size_t kVersionDataSpan = 256;

// The location of `set` whose target address is `address`, or null.
const VersionLocation* findVersionLocation(const LocationSet& set, uint32_t address);

// An address as the tool writes it: "0x" and upper-case hex ("0x3D8010").
std::string addressText(uint64_t address);

// The locations of `set` as a list: "0x82000, 0x86000, ..."; a chosen
// location whose version is not at its start with "+OFFSET"; when one of
// them names a layout, each with ":LAYOUT".
std::string locationListText(const LocationSet& set);

// The data bytes a record at `location` must carry to hold the version: its
// minimum, and never fewer than reach the last of the layout's bytes.
uint64_t requiredDataLength(const VersionLocation& location);

// The leading data bytes of a record of `dataLength` at `location` that a
// reader of binary images reads: kVersionDataSpan, or more where the
// location needs more, and never more than the record holds.
uint64_t leadingBytesToRead(const VersionLocation& location, uint64_t dataLength);

// The data bytes of a record of `dataLength` at `address` that stand at
// 32-bit addresses: no record holds a byte past 0xFFFFFFFF.
inline uint64_t dataWithin32Bits(uint32_t address, uint64_t dataLength) {
  const uint64_t room = (uint64_t{1} << 32) - address;
  return dataLength < room ? dataLength : room;
}

// Decides one record of an image by the locations of `set`. `leadingData`
// holds at least the record's first min(dataLength, requiredDataLength)
// data bytes of the location at `address`. A record that starts at a
// location but holds fewer than requiredDataLength data bytes at 32-bit
// addresses (dataWithin32Bits) carries no version, nor does one whose
// bytes the layout refuses (layoutRefusal). Returns the version when the
// record carries one.
std::optional<VersionClass> decideRecord(const LocationSet& set, uint32_t address,
                                         uint64_t dataLength, const uint8_t* leadingData,
                                         const std::string& fileName);

// The version that the layout of `location` reads in `fieldBytes` (its
// layout's bytes, the version field); none where the layout refuses them.
std::optional<VersionClass> decideField(const VersionLocation& location,
                                        const uint8_t* fieldBytes, const std::string& fileName);

#endif  // FWVER_VERSION_VERSION_LOCATIONS_H_
