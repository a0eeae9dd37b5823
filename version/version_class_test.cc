#include "version/version_class.h"

#include <gtest/gtest.h>

namespace {

class VersionClassTest : public ::testing::Test {
 protected:
  void SetUp() override { maxVersionWidth = 0; }
};

TEST_F(VersionClassTest, BytesAreStoredAsTwoHalvesLowHalfFirst) {
  const VersionClass v = VersionClass::fromVersionBytes(3, 4, 1, 2, "a.srec");
  EXPECT_EQ(v.ver1, 1);
  EXPECT_EQ(v.ver2, 2);
  EXPECT_EQ(v.ver3, 3);
  EXPECT_EQ(v.ver4, 4);
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.fileName, "a.srec");
  EXPECT_EQ(v.versionText(), "1.2.3.4");
}

TEST_F(VersionClassTest, WordIsReadFromTheMostSignificantByteDown) {
  const struct {
    uint32_t word;
    const char* text;
  } cases[] = {
      {0x0A141E28, "10.20.30.40"},     {0xFFFFFFFF, "255.255.255.255"},
      {0x00000000, "0.0.0.0"},         {0x80000001, "128.0.0.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VersionClass::fromVersionWord(c.word, "x").versionText(), c.text);
  }
}

TEST_F(VersionClassTest, VersionTextsAreSevenToFifteenCharactersWide) {
  const uint32_t words[] = {0x00000000, 0x0A000000, 0x0A0A0000, 0x0A0A0A00,
                            0x0A0A0A0A, 0x640A0A0A, 0x64640A0A, 0x6464640A,
                            0x64646464};
  size_t width = 7;
  for (uint32_t word : words) {
    EXPECT_EQ(VersionClass::fromVersionWord(word, "").versionText().size(),
              width++);
  }
}

TEST_F(VersionClassTest, MaxVersionWidthOnlyRises) {
  VersionClass::fromVersionWord(0x01020304, "");  // 7
  EXPECT_EQ(maxVersionWidth, 7);
  VersionClass::fromVersionWord(0x04030201, "");  // 7
  EXPECT_EQ(maxVersionWidth, 7);
  VersionClass::fromVersionWord(0x0A141E28, "");  // 11
  EXPECT_EQ(maxVersionWidth, 11);
  VersionClass::fromVersionWord(0x0A141E02, "");  // 10
  EXPECT_EQ(maxVersionWidth, 11);
}

TEST_F(VersionClassTest, ReportLinesShareOneDashColumn) {
  const VersionClass a = VersionClass::fromVersionWord(0x01020304, "a.srec");
  EXPECT_EQ(a.reportLine(), "Version: 1.2.3.4 - a.srec");
  const VersionClass b = VersionClass::fromVersionWord(0x0A141E28, "b.sbin");
  EXPECT_EQ(a.reportLine(), "Version: 1.2.3.4     - a.srec");
  EXPECT_EQ(b.reportLine(), "Version: 10.20.30.40 - b.sbin");
  EXPECT_EQ(a.reportLine().find('-'), 21u);
}

TEST_F(VersionClassTest, EmptyNameEndsTheLineWithDashAndBlank) {
  EXPECT_EQ(VersionClass::fromVersionWord(0, "").reportLine(),
            "Version: 0.0.0.0 - ");
}

TEST_F(VersionClassTest, AlignmentBlanksStopAtFortyOne) {
  VersionClass odd;  // numbers outside 0..255 only come from outside code
  odd.ver1 = odd.ver2 = odd.ver3 = odd.ver4 = 0;
  maxVersionWidth = 100;
  EXPECT_EQ(odd.reportLine(), "Version: 0.0.0.0 " + std::string(41, ' ') + "- ");
  maxVersionWidth = 3;
  EXPECT_EQ(odd.reportLine(), "Version: 0.0.0.0 - ");
}

}  // namespace
