/*
 * Checks both descriptor recognisers against images from esptool and against built ones. The
 * accepting tests compare the version, the size and the fields in their order. The refusing tests
 * start from a good image and change a byte, overfill a string or cut the end, so that each
 * refusal has one cause.
 */
#include "image/headers/esp_descriptors.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/header_builder.h"

namespace {

using Fields = std::vector<std::string>;


MemoryView viewOf(const Bytes& image, uint64_t base = 0) {
  return memoryViewOf(image.data(), image.size(), base);
}

// "ab" `count` times.
std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// The application esptool made, alone and merged into a flash image.
TEST(EspDescriptorsTest, ReadsTheApplicationOfEsptool) {
  // The order matters: the strings come in the order of the recogniser's list, then secure_version
  // and the hash. The hash's 32 bytes print as 64 hex digits.
  const Fields fields = {"project_name=layouts-proj", "time=14:00:00",      "date=Jan  4 2027",
                         "idf_version=v5.1.2",        "secure_version=7",
                         "app_elf_sha256=" + repeated("5a", 32)};
  // The merged image holds the same descriptor 0x10000 further on, so only the address differs.
  for (const auto& [name, at] : {std::pair<const char*, uint64_t>{"esp-app.bin", 0x20},
                                 {"esp-flash.bin", 0x10020}}) {
    SCOPED_TRACE(name);
    const Bytes image = headerTestData(name);
    const std::optional<FoundHeader> found = recogniseEspApp(viewOf(image), at);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->kind, HeaderKind::kEspApp);
    EXPECT_EQ(found->address, at);
    EXPECT_EQ(found->size, 176u);
    EXPECT_EQ(found->version, "v5.1-dev-1702-g8d24aa1760-dirty");
    EXPECT_TRUE(found->numbers.empty());
    EXPECT_EQ(fieldTexts(*found), fields);
    // The application's magic is stored low byte first, so its first byte is 0x32, not the
    // bootloader's 0x50.
    EXPECT_FALSE(recogniseEspBoot(viewOf(image), at).has_value());
  }
}

// Strings at their fullest (a NUL in the last byte), empty ones beside the
// version, and a built descriptor's every field.
TEST(EspDescriptorsTest, ReadsBuiltApplicationDescriptors) {
  EspAppValues values;
  // 31 characters and the NUL fill the 32-byte field exactly.
  values.version = std::string(31, 'v');
  values.projectName = "";
  values.time = "";
  values.secureVersion = 0xFFFFFFFF;
  // The temporary image lives until the end of this full expression, so its bytes still exist
  // while the view is read.
  const std::optional<FoundHeader> found = recogniseEspApp(viewOf(espAppDescriptor(values)), 0);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, std::string(31, 'v'));
  EXPECT_EQ(fieldTexts(*found),
            (Fields{"project_name=", "time=", "date=Jan  2 2025", "idf_version=v5.3.1",
                    "secure_version=4294967295", "app_elf_sha256=" + repeated("a5", 32)}));
}

// A bootloader's descriptor, 0x20 bytes past its image's header.
TEST(EspDescriptorsTest, ReadsBootloaderDescriptors) {
  EspBootValues values;
  // Above 2147483647, so a signed reading would show up as a negative version.
  values.version = 4000000000u;
  values.dateTime = std::string(23, 'd');
  const Bytes image = espBootImage(values);
  // With base 0 the descriptor stands at 0x20, the lowest address that the recogniser accepts;
  // with 0x1000 the image's header is read at 0x1000.
  for (uint64_t base : {uint64_t{0}, uint64_t{0x1000}}) {
    const std::optional<FoundHeader> found = recogniseEspBoot(viewOf(image, base), base + 0x20);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->kind, HeaderKind::kEspBoot);
    EXPECT_EQ(found->address, base + 0x20);
    EXPECT_EQ(found->size, 64u);
    EXPECT_EQ(found->version, "4000000000");
    EXPECT_EQ(found->numbers, std::vector<uint32_t>{4000000000u});
    EXPECT_EQ(fieldTexts(*found), (Fields{"idf_version=v5.3.1", "date_time=" + values.dateTime,
                                          "secure_version=2"}));
  }
}

// A byte to change in a good descriptor, and what it makes of it.
struct Damage {
  const char* what;
  size_t at;
  uint8_t value;
};

// Descriptors that hold the magic, with a field that no descriptor holds.
TEST(EspDescriptorsTest, RefusesTheMagicWithoutItsDescriptor) {
  const Bytes app = espAppDescriptor(EspAppValues{});
  // The offsets count from the descriptor's start. An empty version passes readStrings and is
  // refused by the check after it; the magic's highest byte, 0xAB, is at offset 3.
  for (const Damage& damage : {Damage{"an empty version", 16, 0},
                               Damage{"a control byte in the version", 17, 0x07},
                               Damage{"a byte past ASCII in the name", 48, 0x80},
                               Damage{"DEL in the date", 96, 0x7F},
                               Damage{"a bad magic", 3, 0xAC}}) {
    SCOPED_TRACE(damage.what);
    Bytes image = app;
    image[damage.at] = damage.value;
    EXPECT_FALSE(recogniseEspApp(viewOf(image), 0).has_value());
  }
  EspAppValues full;
  full.idfVersion = std::string(32, 'i');  // no room for the NUL
  EXPECT_FALSE(recogniseEspApp(viewOf(espAppDescriptor(full)), 0).has_value());
  // One byte short of the 176 that the recogniser reads.
  const Bytes cut(app.begin(), app.begin() + 175);
  EXPECT_FALSE(recogniseEspApp(viewOf(cut), 0).has_value());
  // Long enough to be read and with the right magic, so the empty version is what refuses it.
  Bytes magic(256, 0);
  putLittleEndian(&magic, 0, kEspAppMagic, 4);
  EXPECT_FALSE(recogniseEspApp(viewOf(magic), 0).has_value());
}

TEST(EspDescriptorsTest, RefusesTheMagicByteWithoutItsDescriptor) {
  const Bytes boot = espBootImage(EspBootValues{});
  // These offsets count from the image's start, with the descriptor at 0x20: idf_version is at
  // 0x20 + 8 = 0x28.
  for (const Damage& damage : {Damage{"no image header below", 0, 0xE8},
                               Damage{"an empty IDF version", 0x28, 0},
                               Damage{"a control byte in the date", 0x20 + 40, 0x1F},
                               Damage{"a bad magic byte", 0x20, 0x51}}) {
    SCOPED_TRACE(damage.what);
    Bytes image = boot;
    image[damage.at] = damage.value;
    EXPECT_FALSE(recogniseEspBoot(viewOf(image), 0x20).has_value());
  }
  EspBootValues full;
  // 24 characters take the whole date_time field and leave no byte for the NUL.
  full.dateTime = std::string(24, 't');
  EXPECT_FALSE(recogniseEspBoot(viewOf(espBootImage(full)), 0x20).has_value());
  // The image's header outside the view, and the descriptor cut.
  const Bytes descriptor(boot.begin() + 0x20, boot.end());
  // Here the header's address, 0, lies below the view's start at 0x20, so reading its byte fails.
  EXPECT_FALSE(recogniseEspBoot(viewOf(descriptor, 0x20), 0x20).has_value());
  // Address 0 is less than 0x20, so this is refused before anything is read.
  EXPECT_FALSE(recogniseEspBoot(viewOf(descriptor, 0), 0).has_value());
  // The image's header stays intact, but only 63 of the descriptor's 64 bytes are left.
  const Bytes cut(boot.begin(), boot.begin() + 0x20 + 63);
  EXPECT_FALSE(recogniseEspBoot(viewOf(cut), 0x20).has_value());
}

}  // namespace
