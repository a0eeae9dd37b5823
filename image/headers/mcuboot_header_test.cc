#include "image/headers/mcuboot_header.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/header_builder.h"

namespace {

using Fields = std::vector<std::string>;


std::optional<FoundHeader> recognise(const Bytes& image, uint64_t base = 0) {
  return recogniseMcuboot(memoryViewOf(image.data(), image.size(), base), base);
}

// The images imgtool signed: every one with the header that its dumpinfo
// shows, found at whatever address the image stands.
TEST(McubootHeaderTest, ReadsImgtoolImages) {
  for (const char* name : {"app-none.bin", "app-ec256.bin", "app-rsa2048.bin", "app-ed25519.bin"}) {
    SCOPED_TRACE(name);
    const Bytes image = headerTestData(name);
    ASSERT_GT(image.size(), 0x5030u);
    for (uint64_t base : {uint64_t{0}, uint64_t{0x10000}}) {
      const std::optional<FoundHeader> found = recognise(image, base);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->kind, HeaderKind::kMcuboot);
      EXPECT_EQ(found->address, base);
      EXPECT_EQ(found->size, 0x5030u);  // up to the TLV info header's end
      EXPECT_EQ(found->version, "1.4.2+7");
      EXPECT_EQ(found->numbers, (std::vector<uint32_t>{1, 4, 2, 7}));
      EXPECT_EQ(fieldTexts(*found), (Fields{"load_addr=0", "header_size=512", "image_size=20000",
                                            "flags=0", "security_counter=9"}));
    }
  }
}

// Built images: the version's numbers at their widest, and an image
// without protected TLVs, which has no security counter.
TEST(McubootHeaderTest, ReadsBuiltImages) {
  McubootValues values;
  values.loadAddress = 0x8020000;
  values.flags = 0x10;
  values.major = 255;
  values.minor = 0;
  values.revision = 65535;
  values.build = 4294967295u;
  std::optional<FoundHeader> found = recognise(mcubootImage(values));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, "255.0.65535+4294967295");
  EXPECT_EQ(fieldTexts(*found), (Fields{"load_addr=134348800", "header_size=32", "image_size=16",
                                        "flags=16", "security_counter=9"}));
  values.securityCounter = false;
  found = recognise(mcubootImage(values));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size, 32u + 16 + 4);
  EXPECT_EQ(fieldTexts(*found).size(), 4u);
}

// Bytes that hold the magic but no header around it.
TEST(McubootHeaderTest, RefusesTheMagicWithoutItsHeader) {
  const Bytes good = mcubootImage(McubootValues{});
  const size_t tlv = 32 + 16;  // the protected TLV area
  struct Case {
    const char* what;
    size_t at;  // a byte to change, or past the image: none
    uint8_t value;
    size_t keep;  // how many bytes of the image to keep
  };
  const Case cases[] = {
      {"the header alone", good.size(), 0, 32},
      {"cut in the info header", good.size(), 0, tlv + 12 + 3},
      {"cut in the protected area", good.size(), 0, tlv + 8},
      {"a bad protected TLV magic", tlv, 0x07, good.size()},
      {"a bad TLV magic", tlv + 12 + 1, 0x68, good.size()},
      {"a protected area of another size", tlv + 2, 16, good.size()},
      {"a header size below the header's", 8, 28, good.size()},
      {"an image size that misses the TLVs", 12, 17, good.size()},
      {"a protected entry past its area", tlv + 6, 5, good.size()},
      {"a protected area of no TLV info", 10, 2, good.size()},
      {"no protected area where one stands", 10, 0, good.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image(good.begin(), good.begin() + c.keep);
    if (c.at < image.size()) image[c.at] = c.value;
    EXPECT_FALSE(recognise(image).has_value());
  }
  Bytes magic(64, 0);
  putLittleEndian(&magic, 0, kMcubootMagic, 4);
  EXPECT_FALSE(recognise(magic).has_value());
}

// A header whose sizes put its TLV area past 2^64 - 1 has none: the sum
// must not wrap round to the TLV info at the bottom of memory.
TEST(McubootHeaderTest, RefusesATlvAreaPastTheTopOfMemory) {
  McubootValues values;
  values.securityCounter = false;
  Bytes header = mcubootImage(values);
  header.resize(32);
  const uint64_t top = 0 - uint64_t{0x100};
  putLittleEndian(&header, 12, 0x100 - 32 + 0x40, 4);  // to 2^64 + 0x40
  Bytes info(0x44, 0);
  putLittleEndian(&info, 0x40, 0x00046907, 4);
  const MemoryView view = piecesView({{0, info}, {top, header}});
  EXPECT_FALSE(recogniseMcuboot(view, top).has_value());
  putLittleEndian(&header, 12, 0x100 - 32 - 4, 4);  // the info's bytes the last ones
  Bytes end(0x100 - 4, 0);
  std::copy(header.begin(), header.end(), end.begin());
  end.insert(end.end(), {0x07, 0x69, 0x04, 0x00});
  const std::optional<FoundHeader> found = recogniseMcuboot(piecesView({{top, end}}), top);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size, 0x100u);
}

}  // namespace
