#include "image/srecord_line.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/image_builder.h"

namespace {

TEST(HexValueTest, ConvertsOrGivesZeroOnAnyBadCharacter) {
  const struct {
    const char* text;
    size_t position, count;
    uint32_t value;
  } cases[] = {
      {"1A", 0, 0, 0},          {"1A", 0, 2, 0x1A},
      {"xxfF", 2, 2, 0xFF},     {"ffffffff", 0, 8, 0xFFFFFFFF},
      {"123456789", 0, 9, 0x23456789},  // kept to 32 bits
      {"12G4", 0, 4, 0},        {"1 ", 0, 2, 0},
      {"\xC1" "1", 0, 2, 0},    {"12", 1, 2, 0},  // runs past the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexValue(c.text, c.position, c.count), c.value) << c.text;
  }
}

// What decoding one line must give.
struct DecodeCase {
  std::string line;
  bool result;
  int32_t type, byteCount;
  uint32_t address;
  int32_t dataLength;
  Bytes data;  // the first dataLength bytes
  int32_t checksum;
};

TEST(DecodeSRecordLineTest, DecodesEveryFieldOrRefuses) {
  const DecodeCase cases[] = {
      // Well-formed lines of each kind.
      {"S1051234ABCD3C", true, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3C},
      {"S1051234abcd3c", true, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3C},
      {"S20808200003000102C9", true, 2, 8, 0x82000, 4, {3, 0, 1, 2}, 0xC9},
      {"S3090008200003000102C8", true, 3, 9, 0x82000, 4, {3, 0, 1, 2}, 0xC8},
      {"S9030000FC", true, 9, 3, 0, 0, {}, 0xFC},
      {"S5030003F9", true, 5, 3, 3, 0, {}, 0xF9},
      {"S804082000D3", true, 8, 4, 0x82000, 0, {}, 0xD3},
      {"S1051234ABCD3C  trailing", true, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3C},
      // One digit changed: every field still written, checksum fails.
      {"S1051235ABCD3C", false, 1, 5, 0x1235, 2, {0xAB, 0xCD}, 0x3C},
      {"S1051234ABCE3C", false, 1, 5, 0x1234, 2, {0xAB, 0xCE}, 0x3C},
      {"S1051234ABCD3D", false, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3D},
      // Refused before the type: nothing written.
      {"s1051234ABCD3C", false, -1, 0, 0, 0, {}, 0},
      {" S1051234ABCD3C", false, -1, 0, 0, 0, {}, 0},
      // Types without a row: type and count written, the rest reset.
      {"S4051234ABCD3C", false, 4, 5, 0, 0, {}, 0},
      {"S6051234ABCD3C", false, 6, 5, 0, 0, {}, 0},
      {"SA051234ABCD3C", false, 10, 5, 0, 0, {}, 0},
      {"Sf051234ABCD3C", false, 15, 5, 0, 0, {}, 0},
      // Counts that do not cover the address and checksum.
      {"S1001234", false, 1, 0, 0, 0, {}, 0},
      {"S1021234", false, 1, 2, 0, 0, {}, 0},
      {"S1G51234ABCD3C", false, 1, 0, 0, 0, {}, 0},
      // A type character that is no hex digit reads as type 0.
      {"SX051234ABCD3C", true, 0, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3C},
      // A bad address digit zeroes the address; the sum keeps the good byte
      // (05 + 00 + 34 + AB + CD = 0x1B1, so the checksum is 0x4E).
      {"S105G234ABCD4E", true, 1, 5, 0, 2, {0xAB, 0xCD}, 0x4E},
      // A bad data digit zeroes that byte alone (05 + 12 + 34 + CD = 0x118).
      {"S1051234AXCDE7", true, 1, 5, 0x1234, 2, {0x00, 0xCD}, 0xE7},
      // A bad checksum digit reads as a checksum of 0.
      {"S1051234ABCD3X", false, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0},
      // A line that ends inside its data (05 + 12 + 34 + AB = 0xF6).
      {"S1051234AB", false, 1, 5, 0x1234, 2, {0xAB, 0x00}, 0},
      {"S1051234", false, 1, 5, 0x1234, 2, {0x00, 0x00}, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.line);
    SRecordLine record;
    record.reset();
    EXPECT_EQ(decodeSRecordLine(record, c.line), c.result);
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.byteCount, c.byteCount);
    EXPECT_EQ(record.address, c.address);
    EXPECT_EQ(record.dataLength, c.dataLength);
    EXPECT_EQ(Bytes(record.data.begin(), record.data.begin() + c.dataLength),
              c.data);
    EXPECT_EQ(record.checksum, c.checksum);
  }
}

TEST(DecodeSRecordLineTest, LargestCountFillsTwoHundredFiftyTwoBytes) {
  const std::string line = srecLine(1, 0x1234, filled(252, 0x5A));
  ASSERT_EQ(line.size(), kSRecordLineSpan);
  SRecordLine record;
  record.data.fill(0x77);
  record.reset();
  EXPECT_TRUE(decodeSRecordLine(record, line));
  EXPECT_EQ(record.byteCount, 255);
  EXPECT_EQ(record.dataLength, 252);
  EXPECT_EQ(record.data[251], 0x5A);
  EXPECT_EQ(record.data[252], 0x77);  // never written past the line's data
}

}  // namespace
