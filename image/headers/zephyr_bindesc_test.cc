#include "image/headers/zephyr_bindesc.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/header_builder.h"

namespace {

using Fields = std::vector<std::string>;

std::optional<FoundHeader> recognise(const Bytes& block, uint64_t base = 0) {
  return recogniseZephyr(memoryViewOf(block.data(), block.size(), base), base);
}

// The standard descriptors by name, the app version string the version,
// and a descriptor of the application's own id by its number.
TEST(ZephyrBindescTest, ReadsTheStandardDescriptors) {
  const Bytes block = zephyrBlock({zephyrString(0x900, "3.7.0"), zephyrString(0x800, "1.2.3"),
                                   zephyrUint(0x801, 1), zephyrUint(0x804, 0x10203),
                                   zephyrString(0x805, "v1.2.3-4-gabcdef"),
                                   zephyrUint(0xa06, 1700000000), zephyrString(0xb00, "buildhost"),
                                   zephyrString(0xb01, "GNU"), zephyrBytes(0x002, {1, 2, 3}),
                                   zephyrString(0xa07, ""), zephyrBytes(0x003, {})});
  const std::optional<FoundHeader> found = recognise(block, 0x100);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->kind, HeaderKind::kZephyr);
  EXPECT_EQ(found->address, 0x100u);
  EXPECT_EQ(found->size, block.size() - 2);  // up to the end tag's end
  EXPECT_EQ(found->version, "1.2.3");
  EXPECT_EQ(fieldTexts(*found),
            (Fields{"kernel_version_string=3.7.0", "app_version_major=1",
                    "app_version_number=66051", "app_build_version=v1.2.3-4-gabcdef",
                    "build_time_unix=1700000000", "host_name=buildhost", "c_compiler_name=GNU",
                    "id_0x002=010203", "build_date_time_string=", "id_0x003="}));
}

// Without the app's version string, the kernel's; without either, a block
// with no version.
TEST(ZephyrBindescTest, TakesTheKernelVersionOrNone) {
  std::optional<FoundHeader> found =
      recognise(zephyrBlock({zephyrUint(0x801, 2), zephyrString(0x900, "4.0.0")}));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, "4.0.0");
  EXPECT_EQ(fieldTexts(*found), Fields{"app_version_major=2"});
  // The app version as a number is no version string.
  found = recognise(zephyrBlock({zephyrUint(0x800, 5)}));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, "");
  EXPECT_EQ(fieldTexts(*found), Fields{"app_version_string=5"});
  // A tag given again is the first one's: each name once.
  found = recognise(zephyrBlock({zephyrString(0x800, "1.0"), zephyrUint(0x801, 1),
                                 zephyrString(0x800, "9.9"), zephyrUint(0x801, 9)}));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, "1.0");
  EXPECT_EQ(fieldTexts(*found), Fields{"app_version_major=1"});
  found = recognise(zephyrBlock({}));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, "");
  EXPECT_EQ(found->size, 10u);
  EXPECT_TRUE(found->fields.empty());
}

// Blocks that start with the magic but hold an entry that no block holds.
TEST(ZephyrBindescTest, RefusesTheMagicWithoutItsBlock) {
  const ZephyrEntry noNul = {0x1800, {'1', '.', '2'}};
  const ZephyrEntry control = {0x1800, {'1', 0x1B, 0}};
  const ZephyrEntry shortUint = {0x0801, {1, 0}};
  const ZephyrEntry badType = {0x3801, {1, 0, 0, 0}};
  const ZephyrEntry endType = {0xF801, {1, 0, 0, 0}};
  struct Case {
    const char* what;
    Bytes block;
  };
  Bytes cut = zephyrBlock({zephyrString(0x800, "1.2.3")});
  cut.resize(cut.size() - 4);  // no end tag
  Bytes overrun = zephyrBlock({zephyrString(0x800, "1.2.3")});
  putLittleEndian(&overrun, 10, 0x100, 2);  // the string's length past the image
  Bytes badMagic = zephyrBlock({});
  badMagic[7] ^= 1;
  const Case cases[] = {
      {"a string without its NUL", zephyrBlock({noNul})},
      {"a control byte in a string", zephyrBlock({control})},
      {"a uint of two bytes", zephyrBlock({zephyrUint(0x801, 1), shortUint})},
      {"a type of no descriptor", zephyrBlock({badType})},
      {"the end type with another id", zephyrBlock({endType})},
      {"no end tag", cut},
      {"an entry past the image", overrun},
      {"the magic's high word wrong", badMagic},
      {"the magic alone", Bytes(badMagic.begin(), badMagic.begin() + 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(recognise(c.block).has_value());
  }
}

// A block may take 64 KiB, no more: a scan does not walk further from a
// magic than that.
TEST(ZephyrBindescTest, EndsWithinItsMostBytes) {
  // The magic, two entries and the end tag: 8 + 4 + 32768 + 4 + 32748 + 2.
  const Bytes fits = zephyrBlock({zephyrBytes(1, Bytes(32768, 7)), zephyrBytes(2, Bytes(32748, 7))});
  const std::optional<FoundHeader> found = recognise(fits);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size, kMostZephyrBlockBytes - 2);
  const Bytes over = zephyrBlock({zephyrBytes(1, Bytes(32768, 7)), zephyrBytes(2, Bytes(32752, 7))});
  EXPECT_FALSE(recognise(over).has_value());
}

}  // namespace
