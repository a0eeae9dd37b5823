#include "image/ihex/ihex_line.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/image_builder.h"

namespace {

TEST(DecodeIhexLineTest, DecodesEveryFieldOrNamesTheFault) {
  using F = LineFault;
  const struct {
    std::string line;
    F fault;
    size_t at;
    uint8_t count, type;
    uint16_t offset;
    Bytes data;
  } cases[] = {
      {":0400000003040102F2", F::kNone, 0, 4, 0, 0, {3, 4, 1, 2}},
      {":046010000304010282", F::kNone, 0, 4, 0, 0x6010, {3, 4, 1, 2}},
      {":0200000280007C", F::kNone, 0, 2, 2, 0, {0x80, 0x00}},
      {":02000004003dbd", F::kNone, 0, 2, 4, 0, {0x00, 0x3D}},
      {":00000001FF", F::kNone, 0, 0, 1, 0, {}},
      {":00000001FF trailing", F::kNone, 0, 0, 1, 0, {}},
      {":00000001FE", F::kChecksum, 9, 0, 1, 0, {}},
      {"00000001FF", F::kNotRecord, 0, 0, 0, 0, {}},
      {"", F::kNotRecord, 0, 0, 0, 0, {}},
      {":0000G001FF", F::kNotHexDigit, 5, 0, 0, 0, {}},
      {":04601000030G010282", F::kNotHexDigit, 12, 4, 0, 0x6010, {}},
      {":0460100003040102", F::kCut, 17, 4, 0, 0x6010, {}},
      {":04601", F::kCut, 6, 0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    IhexRecord record;
    const LineVerdict verdict = decodeIhexLine(record, c.line);
    EXPECT_EQ(verdict.fault, c.fault);
    if (c.fault != F::kNone) {
      EXPECT_EQ(verdict.at, c.at);
    }
    if (verdict.addressRead) {
      EXPECT_EQ(record.count, c.count);
      EXPECT_EQ(record.type, c.type);
      EXPECT_EQ(record.offset, c.offset);
    }
    if (verdict) {
      EXPECT_EQ(Bytes(record.data, record.data + record.count), c.data);
    }
  }
}

TEST(DecodeIhexLineTest, EveryCutOfAGoodLineIsRefusedAndTheBuilderAgrees) {
  const std::string line = ihexLine(0, 0x6010, {3, 4, 1, 2});
  EXPECT_EQ(line, ":046010000304010282");
  for (size_t size = 0; size < line.size(); ++size) {
    IhexRecord record;
    EXPECT_FALSE(decodeIhexLine(record, line.substr(0, size))) << size;
  }
  IhexRecord record;
  EXPECT_TRUE(decodeIhexLine(record, ihexLine(0, 0xFFFF, filled(255, 0xA5))));
  EXPECT_EQ(record.count, 255);
}

}  // namespace
