#include "image/srec/srecord_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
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
  LineFault fault;
  size_t at;  // where the fault stands
  int32_t type, byteCount;
  uint32_t address;
  int32_t dataLength;
  Bytes data;  // the first dataLength bytes
  int32_t checksum;
};

TEST(DecodeSRecordLineTest, DecodesEveryFieldOrNamesTheFault) {
  using F = LineFault;
  const DecodeCase cases[] = {
      // Well-formed lines of each kind.
      {"S1051234ABCD3C", F::kNone, 0, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3C},
      {"S1051234abcd3c", F::kNone, 0, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3C},
      {"S20808200003000102C9", F::kNone, 0, 2, 8, 0x82000, 4, {3, 0, 1, 2}, 0xC9},
      {"S3090008200003000102C8", F::kNone, 0, 3, 9, 0x82000, 4, {3, 0, 1, 2}, 0xC8},
      {"S9030000FC", F::kNone, 0, 9, 3, 0, 0, {}, 0xFC},
      {"S5030003F9", F::kNone, 0, 5, 3, 3, 0, {}, 0xF9},
      {"S804082000D3", F::kNone, 0, 8, 4, 0x82000, 0, {}, 0xD3},
      {"S1051234ABCD3C  trailing", F::kNone, 0, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3C},
      // One digit changed: every field still written, checksum fails.
      {"S1051235ABCD3C", F::kChecksum, 12, 1, 5, 0x1235, 2, {0xAB, 0xCD}, 0x3C},
      {"S1051234ABCE3C", F::kChecksum, 12, 1, 5, 0x1234, 2, {0xAB, 0xCE}, 0x3C},
      {"S1051234ABCD3D", F::kChecksum, 12, 1, 5, 0x1234, 2, {0xAB, 0xCD}, 0x3D},
      // Refused before the type: nothing written.
      {"s1051234ABCD3C", F::kNotRecord, 0, -1, 0, 0, 0, {}, 0},
      {" S1051234ABCD3C", F::kNotRecord, 0, -1, 0, 0, 0, {}, 0},
      {"", F::kNotRecord, 0, -1, 0, 0, 0, {}, 0},
      // Types without a row: type and count written, the rest reset.
      {"S4051234ABCD3C", F::kUnknownType, 1, 4, 5, 0, 0, {}, 0},
      {"S6051234ABCD3C", F::kUnknownType, 1, 6, 5, 0, 0, {}, 0},
      {"SA051234ABCD3C", F::kUnknownType, 1, 10, 5, 0, 0, {}, 0},
      {"Sf051234ABCD3C", F::kUnknownType, 1, 15, 5, 0, 0, {}, 0},
      // Counts that do not cover the address and checksum.
      {"S1001234", F::kShortCount, 2, 1, 0, 0, 0, {}, 0},
      {"S1021234", F::kShortCount, 2, 1, 2, 0, 0, {}, 0},
      // A character that is no hex digit in any field refuses the line; the
      // fields before it stay written.
      {"SX051234ABCD3C", F::kNotHexDigit, 1, -1, 0, 0, 0, {}, 0},
      {"S1G51234ABCD3C", F::kNotHexDigit, 2, -1, 0, 0, 0, {}, 0},
      {"S105G234ABCD4E", F::kNotHexDigit, 4, 1, 5, 0, 0, {}, 0},
      {"S1051234AXCDE7", F::kNotHexDigit, 9, 1, 5, 0x1234, 0, {}, 0},
      {"S1051234ABCD3X", F::kNotHexDigit, 13, 1, 5, 0x1234, 0, {}, 0},
      {"S30900082000GG040102C7", F::kNotHexDigit, 12, 3, 9, 0x82000, 0, {}, 0},
      {"S1051234AB\xC1" "D3C", F::kNotHexDigit, 10, 1, 5, 0x1234, 0, {}, 0},
      // A line that ends before its checksum's last digit.
      {"S1", F::kCut, 2, -1, 0, 0, 0, {}, 0},
      {"S105123", F::kCut, 7, 1, 5, 0, 0, {}, 0},
      {"S1051234AB", F::kCut, 10, 1, 5, 0x1234, 0, {}, 0},
      {"S1051234ABCD3", F::kCut, 13, 1, 5, 0x1234, 0, {}, 0},
      {"S309000820000304C705", F::kCut, 20, 3, 9, 0x82000, 0, {}, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.line);
    SRecordLine record;
    record.reset();
    const LineVerdict verdict = decodeSRecordLine(record, c.line);
    EXPECT_EQ(verdict.fault, c.fault);
    EXPECT_EQ(static_cast<bool>(verdict), c.fault == F::kNone);
    if (c.fault != F::kNone) {
      EXPECT_EQ(verdict.at, c.at);
    }
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.byteCount, c.byteCount);
    EXPECT_EQ(record.address, c.address);
    EXPECT_EQ(record.dataLength, c.dataLength);
    EXPECT_EQ(Bytes(record.data.begin(), record.data.begin() + c.dataLength),
              c.data);
    EXPECT_EQ(record.checksum, c.checksum);
  }
}

TEST(DecodeSRecordLineTest, EveryCutOfAGoodLineIsRefused) {
  for (const std::string line : {"S3090008200003040102C4", "S20808200003040102C5"}) {
    for (size_t size = 0; size < line.size(); ++size) {
      SRecordLine record;
      record.reset();
      EXPECT_FALSE(decodeSRecordLine(record, line.substr(0, size))) << size;
    }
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

// A look at a line's digits tells what decoding it tells, whenever it
// tells anything, of lines good, damaged (any byte, high ones among them)
// and cut, of every length, held in part or whole; held whole, it tells.
TEST(LookAtSRecordLineTest, TellsWhatDecodingTells) {
  std::mt19937 random(5);
  const char damage[] = "0aF:GS \r\x1a\x80\xB0\xC6\xFF";
  for (int round = 0; round < 4000; ++round) {
    Bytes data(random() % 70);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    std::string line = srecLine("012345789"[random() % 9] - '0', 0x82000 + random() % 0x100, data);
    if (random() % 3 == 0) {
      for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      line[0] = 'S';
    }
    if (random() % 2 == 0) line[random() % line.size()] = damage[random() % (sizeof damage - 1)];
    if (random() % 8 == 0) line.resize(random() % line.size());
    const std::string text = line + "\n";
    SRecordLine record;
    const bool taken = static_cast<bool>(decodeSRecordLine(record, line));
    for (size_t held = 0; held <= text.size(); ++held) {
      const SRecordLook look = lookAtSRecordLine(text.data(), held);
      if (held == text.size()) {
        ASSERT_NE(look, SRecordLook::kNotKnown) << line;
      }
      if (look == SRecordLook::kNotKnown) continue;
      ASSERT_EQ(look == SRecordLook::kTaken, taken) << held << " of " << line;
    }
  }
}

}  // namespace
