#include "version/version_locations.h"

#include <gtest/gtest.h>

#include "testing/image_builder.h"

namespace {

struct DecideCase {
  const char* what;
  uint32_t address;
  Bytes data;          // the record's data
  const char* version; // null: the record carries no version
};

TEST(VersionLocationsTest, DecidesRecordsByTheirStartAddress) {
  const Bytes v1234 = {3, 4, 1, 2};
  const DecideCase cases[] = {
      {"0x82000", 0x82000, concat(v1234, filled(60, 9)), "1.2.3.4"},
      {"0x86008", 0x86008, v1234, "1.2.3.4"},
      {"0x108010", 0x108010, v1234, "1.2.3.4"},
      {"0x3D8010", 0x3D8010, v1234, "1.2.3.4"},
      {"0x3DC010", 0x3DC010, v1234, "1.2.3.4"},
      {"0x86000 with 20 bytes", 0x86000, concat(filled(16, 7), v1234), "1.2.3.4"},
      {"0x86000 with 64 bytes", 0x86000,
       concat(concat(filled(16, 7), v1234), filled(44, 8)), "1.2.3.4"},
      {"0x86000 with 19 bytes", 0x86000, concat(filled(16, 7), {3, 4, 1}), nullptr},
      {"all ones", 0x82000, {0xFF, 0xFF, 0xFF, 0xFF}, "255.255.255.255"},
      {"all zeros", 0x82000, {0, 0, 0, 0}, "0.0.0.0"},
      {"covering 0x82000", 0x82000 - 16, filled(32, 1), nullptr},
      {"4 above 0x86000", 0x86004, filled(32, 1), nullptr},
      {"no location", 0x12345678, filled(32, 1), nullptr},
      // A version needs its four bytes: a shorter record carries none.
      {"3 bytes at 0x82000", 0x82000, {3, 4, 1}, nullptr},
      {"4 bytes at 0x82000", 0x82000, v1234, "1.2.3.4"},
      {"empty record", 0x108010, {}, nullptr},
  };
  for (const DecideCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Bytes behind the record's own data must never take part.
    Bytes area = concat(c.data, filled(kVersionDataSpan, 0x55));
    const auto version =
        decideRecord(builtInLocations(), c.address, c.data.size(), area.data(), "f");
    ASSERT_EQ(version.has_value(), c.version != nullptr);
    if (version) {
      EXPECT_EQ(version->versionText(), c.version);
      EXPECT_EQ(version->fileName, "f");
      EXPECT_TRUE(version->valid);
    }
  }
}

TEST(VersionLocationsTest, FindsOnlyExactTargetAddresses) {
  const LocationSet& set = builtInLocations();
  for (const VersionLocation& location : set.locations) {
    EXPECT_EQ(findVersionLocation(set, location.targetAddress), &location);
    EXPECT_EQ(findVersionLocation(set, location.targetAddress + 1), nullptr);
  }
}

// A chosen location reads the same bytes in the same order as the built-in
// one: 0x86000+16 is the built-in 0x86000.
TEST(VersionLocationsTest, ChosenLocationsReadAsTheBuiltInOnes) {
  const LocationSet chosen{{chosenLocation(0x86000, 16), chosenLocation(0x100, 0)}, true};
  const Bytes v1234 = {3, 4, 1, 2};
  const struct {
    uint32_t address;
    Bytes data;
    const char* version;
  } cases[] = {
      {0x86000, concat(filled(16, 7), v1234), "1.2.3.4"},
      {0x86000, concat(filled(16, 7), {3, 4, 1}), nullptr},
      {0x100, v1234, "1.2.3.4"},
      {0x82000, v1234, nullptr},  // built-in, not chosen
  };
  for (const auto& c : cases) {
    Bytes area = concat(c.data, filled(kVersionDataSpan, 0x55));
    const auto version = decideRecord(chosen, c.address, c.data.size(), area.data(), "f");
    ASSERT_EQ(version.has_value(), c.version != nullptr) << c.address;
    if (version) {
      EXPECT_EQ(version->versionText(), c.version);
    }
  }
  EXPECT_EQ(locationListText(chosen), "0x86000+16, 0x100");
  EXPECT_EQ(locationListText(builtInLocations()),
            "0x82000, 0x86000, 0x86008, 0x108010, 0x3D8010, 0x3DC010");
}

}  // namespace
