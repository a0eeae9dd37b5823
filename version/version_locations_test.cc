/*
 * Runs tables of records through decideRecord, with the built-in set and with chosen ones, and
 * compares the version text or its absence. Each record is followed in memory by filler that would
 * show up in the result if decoding ran past the record's length. Further tests pin the exact
 * address lookup, the spelling of layout names, the byte that a string refusal reports and the
 * text of location lists.
 */
#include "version/version_locations.h"

#include <gtest/gtest.h>

#include "testing/image_builder.h"

namespace {

// One record and the outcome expected of it; `what` names the row in a failure's trace.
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
    // Stops the test on a mismatch, so a missing version cannot pass by skipping the checks below.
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
    // Compares pointers, not values: the lookup must return the element inside the set, not an
    // equal one elsewhere. One address higher must find nothing, which holds because no two
    // built-in locations are adjacent.
    EXPECT_EQ(findVersionLocation(set, location.targetAddress), &location);
    EXPECT_EQ(findVersionLocation(set, location.targetAddress + 1), nullptr);
  }
}

// A chosen location reads the same bytes in the same order as the built-in
// one: 0x86000+16 is the built-in 0x86000.
TEST(VersionLocationsTest, ChosenLocationsReadAsTheBuiltInOnes) {
  // The built-in 0x86000 goes through the word builder and this one through the byte layout, so
  // the first row shows that both paths give 1.2.3.4. The need is also the same, 16 + 4 = 20
  // bytes, which is why the 19-byte row is refused.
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
  // Only a nonzero offset is written, so 0x100 stands without "+0".
  EXPECT_EQ(locationListText(chosen), "0x86000+16, 0x100");
  EXPECT_EQ(locationListText(builtInLocations()),
            "0x82000, 0x86000, 0x86008, 0x108010, 0x3D8010, 0x3DC010");
}

// Each layout reads its own bytes at its offset, and only a record that
// carries all of them gives a version; a string needs printable ASCII
// before its first NUL.
TEST(VersionLocationsTest, ChosenLayoutsReadTheirBytes) {
  // The revision is the little-endian pair 3, 0 and the build is the four bytes 4, 0, 0, 0.
  const Bytes mcuboot = {1, 2, 3, 0, 4, 0, 0, 0};  // 1.2.3+4
  const Bytes text = {'v', '5', '.', '1', '-', 'd', 'e', 'v'};
  const struct {
    const char* what;
    uint32_t offset;
    const char* layout;
    Bytes data;
    const char* version;  // null: none
  } cases[] = {
      {"mcuboot at 20", 20, "mcuboot", concat(filled(20, 0x96), mcuboot), "1.2.3+4"},
      {"mcuboot one byte short", 20, "mcuboot", concat(filled(20, 0x96), {1, 2, 3, 0, 4, 0, 0}),
       nullptr},
      {"mcuboot of the largest numbers", 0, "mcuboot", filled(8, 0xFF),
       "255.255.65535+4294967295"},
      {"string to its NUL", 16, "str:32", concat(concat(filled(16, 0), text), filled(24, 0)),
       "v5.1-dev"},
      {"bytes after the NUL are not read", 0, "str:32",
       concat(concat(text, {0, 7, 0xFF}), filled(21, 1)), "v5.1-dev"},
      {"string of all its bytes", 0, "str:8", text, "v5.1-dev"},
      {"string one byte short", 0, "str:9", text, nullptr},
      {"control byte before the NUL", 0, "str:32",
       concat(concat({'v', '1', 0x07, '2'}, {0}), filled(27, 0)), nullptr},
      {"byte above 0x7E", 0, "str:4", {'v', '1', 0x80, '2'}, nullptr},
      {"empty string", 0, "str:4", {0, 'v', '1', '2'}, nullptr},
      {"hash", 4, "hex:4", {9, 9, 9, 9, 0x8d, 0x24, 0xaa, 0x17}, "8d24aa17"},
      {"u32be", 0, "u32be", {0x00, 0x01, 0xE2, 0x40}, "123456"},
      {"u32le", 0, "u32le", {0x40, 0xE2, 0x01, 0x00}, "123456"},
      {"stored order", 0, "0123", {1, 2, 3, 4}, "1.2.3.4"},
      {"reversed", 0, "3210", {4, 3, 2, 1}, "1.2.3.4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The dereference relies on each layout name in the table being a valid one; the address is
    // arbitrary, as long as the record below starts at the same one.
    const LocationSet set{{chosenLocation(0x10000, c.offset, *layoutNamed(c.layout))}, true};
    // The filler 0x55 is printable, the letter U. In the str:9 row, eight bytes of text are one
    // short, and only the length check keeps "v5.1-devU" from being returned.
    Bytes area = concat(c.data, filled(kVersionDataSpan, 0x55));
    const auto version = decideRecord(set, 0x10000, c.data.size(), area.data(), "f");
    ASSERT_EQ(version.has_value(), c.version != nullptr);
    if (version) {
      EXPECT_EQ(version->versionText(), c.version);
      // The version keeps the layout it was read with, and that layout's name must come back
      // exactly as it was spelled.
      EXPECT_EQ(layoutName(version->layout), c.layout);
      EXPECT_TRUE(version->layout.named);
    }
  }
}

TEST(VersionLocationsTest, LayoutsAreNamedAsTheyAreSpelled) {
  // The sized names sit at both ends of their ranges: 1 to 64 for str, 1 to 32 for hex.
  for (const char* name : {"2301", "0123", "3210", "mcuboot", "u32le", "u32be", "str:1",
                           "str:64", "hex:1", "hex:32"}) {
    const auto layout = layoutNamed(name);
    ASSERT_TRUE(layout.has_value()) << name;
    EXPECT_EQ(layoutName(*layout), name);
  }
  // Near misses: sizes just outside the range, a missing size, signs, a capital letter, a missing
  // byte order and a trailing space. The match is exact, with no trimming or case folding.
  for (const char* name : {"", "2310", "str:", "str:0", "str:65", "str:100", "hex:33",
                           "hex:-1", "str:+8", "Str:8", "u32", "mcuboot "}) {
    EXPECT_FALSE(layoutNamed(name).has_value()) << name;
  }
  // One byte major, one minor, two revision and four build make 8.
  EXPECT_EQ(layoutNamed("mcuboot")->size, 8);
  EXPECT_EQ(layoutNamed("hex:20")->size, 20);
}

TEST(VersionLocationsTest, StringsAreRefusedForTheFirstWrongByte) {
  const VersionLayout str4 = *layoutNamed("str:4");
  const uint8_t empty[] = {0, 'a', 'b', 'c'};
  // Both index 1 and index 2 are unprintable, so the answer 1 shows that the first one is
  // reported.
  const uint8_t tab[] = {'a', '\t', 0x01, 'c'};
  // 0x7F is the first value above the printable range, which ends at 0x7E.
  const uint8_t delete_[] = {'a', 'b', 'c', 0x7F};
  // The same kinds of bad byte do not matter here, because the check ends at the NUL at index 1.
  const uint8_t afterNul[] = {'a', 0, 0x01, 0x7F};
  EXPECT_TRUE(layoutRefusal(str4, empty)->empty);
  EXPECT_EQ(layoutRefusal(str4, tab)->at, 1u);
  EXPECT_EQ(layoutRefusal(str4, tab)->byte, '\t');
  EXPECT_EQ(layoutRefusal(str4, delete_)->at, 3u);
  EXPECT_FALSE(layoutRefusal(str4, afterNul).has_value());
  // Hex takes any byte, so the leading zero that makes a string empty is no refusal here.
  EXPECT_FALSE(layoutRefusal(*layoutNamed("hex:4"), empty).has_value());
}

// The list of -v and of a reason names the layouts once one names any.
TEST(VersionLocationsTest, ListsLayoutsOnlyWhenOneIsNamed) {
  const LocationSet plain{{chosenLocation(0x86010, 0), chosenLocation(0x100, 4)}, true};
  EXPECT_EQ(locationListText(plain), "0x86010, 0x100+4");
  const LocationSet named{
      {chosenLocation(0x86010, 0), chosenLocation(0x10000, 20, *layoutNamed("mcuboot"))},
      true};
  // The first location's layout was not named, yet it is written as 2301 because the second one's
  // was. The offset comes before the layout.
  EXPECT_EQ(locationListText(named), "0x86010:2301, 0x10000+20:mcuboot");
  // Offset 20 plus the layout's 8 bytes.
  EXPECT_EQ(requiredDataLength(named.locations[1]), 28u);
}

}  // namespace
