#include "image/headers/header_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "image/headers/esp_descriptors.h"
#include "image/headers/mcuboot_header.h"
#include "image/headers/zephyr_bindesc.h"
#include "read/work_pool.h"
#include "testing/header_builder.h"

namespace {


// Each header found as "kind@address version".
std::vector<std::string> foundTexts(const std::vector<FoundHeader>& found) {
  std::vector<std::string> texts;
  for (const FoundHeader& header : found) {
    texts.push_back(std::string(headerKindName(header.kind)) + "@" +
                    std::to_string(header.address) + " " + header.version);
  }
  return texts;
}

void place(Bytes* image, size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), image->begin() + at);
}

TEST(HeaderScanTest, NamesTheKinds) {
  EXPECT_STREQ(headerKindName(HeaderKind::kMcuboot), "mcuboot");
  EXPECT_STREQ(headerKindName(HeaderKind::kEspApp), "esp-app");
  EXPECT_STREQ(headerKindName(HeaderKind::kEspBoot), "esp-boot");
  EXPECT_STREQ(headerKindName(HeaderKind::kZephyr), "zephyr");
}

// Headers of every kind, two of them across the edge between the scan's
// blocks of 1 MiB (the ESP bootloader's image byte in the block before its
// descriptor), found by address wherever the image stands.
TEST(HeaderScanTest, FindsEveryKindByAddress) {
  const size_t mib = size_t{1} << 20;
  Bytes image(2 * mib + 0x1000, 0xFF);
  McubootValues mcuboot;
  mcuboot.build = 8;
  place(&image, 0x100, mcubootImage(mcuboot));
  place(&image, 0x200, zephyrBlock({zephyrString(0x800, "2.0.0")}));
  place(&image, mib - 16, espAppDescriptor(EspAppValues{}));
  place(&image, 2 * mib + 0x10 - 0x20, espBootImage(EspBootValues{}));
  place(&image, 2 * mib + 0x800, zephyrBlock({}));
  for (uint64_t base : {uint64_t{0}, uint64_t{0x8000000}, uint64_t{0xFFFFFFFFFF000000}}) {
    SCOPED_TRACE(base);
    const std::vector<FoundHeader> found =
        scanHeaders(memoryViewOf(image.data(), image.size(), base));
    auto at = [base](uint64_t offset) { return std::to_string(base + offset) + " "; };
    EXPECT_EQ(foundTexts(found),
              (std::vector<std::string>{"mcuboot@" + at(0x100) + "1.4.2+8",
                                        "zephyr@" + at(0x200) + "2.0.0",
                                        "esp-app@" + at(mib - 16) + "v1.2.3",
                                        "esp-boot@" + at(2 * mib + 0x10) + "1",
                                        "zephyr@" + at(2 * mib + 0x800)}));
    for (const FoundHeader& header : found) {
      EXPECT_EQ(recogniseHeader(header.kind, memoryViewOf(image.data(), image.size(), base),
                                header.address),
                header);
    }
  }
}

// Only aligned addresses hold a header: a span that starts off a multiple
// of 4 is scanned from its first aligned word; the pieces of a view are
// scanned each.
TEST(HeaderScanTest, LooksAtAlignedAddressesOfEachSpan) {
  const Bytes block = zephyrBlock({zephyrString(0x900, "3.7.0")});
  Bytes shifted(2, 0);
  shifted.insert(shifted.end(), block.begin(), block.end());  // the block at 0x1002
  // The same bytes at 0x2002: the block at 0x2004.
  const MemoryView view = piecesView({{0x1000, shifted}, {0x2002, shifted}});
  EXPECT_EQ(foundTexts(scanHeaders(view)), std::vector<std::string>{"zephyr@8196 3.7.0"});
  EXPECT_FALSE(recogniseHeader(HeaderKind::kZephyr, view, 0x1002).has_value());
  EXPECT_TRUE(recogniseHeader(HeaderKind::kZephyr, view, 0x2004).has_value());
}

// The images of the field's tools hold their one header, and nothing that
// merely looks like another.
TEST(HeaderScanTest, FindsTheOneHeaderOfToolImages) {
  for (const char* name : {"app-none.bin", "app-ec256.bin", "app-rsa2048.bin", "app-ed25519.bin"}) {
    SCOPED_TRACE(name);
    const Bytes image = headerTestData(name);
    EXPECT_EQ(foundTexts(scanHeaders(memoryViewOf(image.data(), image.size(), 0x10000))),
              std::vector<std::string>{"mcuboot@65536 1.4.2+7"});
  }
  const Bytes flash = headerTestData("esp-flash.bin");
  EXPECT_EQ(foundTexts(scanHeaders(memoryViewOf(flash.data(), flash.size(), 0))),
            std::vector<std::string>{"esp-app@65568 v5.1-dev-1702-g8d24aa1760-dirty"});
}

// Random bytes with every magic planted at random aligned places, many
// times over: each magic without its header around it is none.
TEST(HeaderScanTest, FindsNothingInRandomBytesWithMagics) {
  std::mt19937 random(20250104);
  Bytes image(4 << 20);
  for (uint8_t& byte : image) byte = static_cast<uint8_t>(random());
  std::uniform_int_distribution<size_t> word(0x10, image.size() / 4 - 4);
  for (int i = 0; i < 2000; ++i) {
    putLittleEndian(&image, 4 * word(random), kMcubootMagic, 4);
    putLittleEndian(&image, 4 * word(random), kEspAppMagic, 4);
    putLittleEndian(&image, 4 * word(random), kZephyrMagic, 8);
    const size_t boot = 4 * word(random);
    image[boot] = kEspBootMagic;
    image[boot - kEspBootDescriptorOffset] = kEspImageMagic;
  }
  EXPECT_EQ(foundTexts(scanHeaders(memoryViewOf(image.data(), image.size(), 0))),
            std::vector<std::string>{});
}

// On a pool, the blocks of 1 MiB are scanned apart: a header that starts
// in one block and is checked by bytes in the next, or that starts just
// below a block's end, is found as a scan on one thread finds it.
TEST(HeaderScanTest, APoolFindsWhatOneThreadFinds) {
  Bytes image(5 << 20, 0xFF);
  McubootValues spanning;
  spanning.imageSize = 3 << 19;  // its TLV area two blocks on
  place(&image, (1 << 20) - 32, mcubootImage(spanning));
  place(&image, (3 << 20) - 4, zephyrBlock({zephyrString(0x800, "1.0.0")}));
  place(&image, (4 << 20) - 0x20, espBootImage(EspBootValues()));
  EspAppValues app;
  app.version = "v2.0";
  place(&image, (4 << 20) + 0x1000, espAppDescriptor(app));
  const MemoryView view = memoryViewOf(image.data(), image.size(), 0x10000000);
  const std::vector<std::string> alone = foundTexts(scanHeaders(view));
  ASSERT_EQ(alone.size(), 4u);
  for (unsigned threads : {2u, 5u, 15u}) {
    WorkPool pool(threads);
    EXPECT_EQ(foundTexts(scanHeaders(view, &pool)), alone) << threads << " threads";
  }
}

}  // namespace
