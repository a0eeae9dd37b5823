#include "version/version_class.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(VersionClassTest, BytesAreStoredAsTwoHalvesLowHalfFirst) {
  const VersionClass v = VersionClass::fromVersionBytes(3, 4, 1, 2, "a.srec");
  EXPECT_EQ(v.ver1, 1);
  EXPECT_EQ(v.ver2, 2);
  EXPECT_EQ(v.ver3, 3);
  EXPECT_EQ(v.ver4, 4);
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.fileName, "a.srec");
  EXPECT_EQ(v.versionText(), "1.2.3.4");
}

TEST(VersionClassTest, WordIsReadFromTheMostSignificantByteDown) {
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

TEST(VersionClassTest, VersionTextsAreSevenToFifteenCharactersWide) {
  const uint32_t words[] = {0x00000000, 0x0A000000, 0x0A0A0000, 0x0A0A0A00,
                            0x0A0A0A0A, 0x640A0A0A, 0x64640A0A, 0x6464640A,
                            0x64646464};
  size_t width = 7;
  for (uint32_t word : words) {
    EXPECT_EQ(VersionClass::fromVersionWord(word, "").versionText().size(),
              width++);
  }
}

TEST(VersionClassTest, MaxVersionWidthOnlyRises) {
  int32_t maxVersionWidth = 0;
  const uint32_t words[] = {0x01020304, 0x04030201, 0x0A141E28, 0x0A141E02};
  const int32_t widths[] = {7, 7, 11, 11};
  for (size_t i = 0; i < std::size(words); ++i) {
    widenVersionWidth(&maxVersionWidth, VersionClass::fromVersionWord(words[i], ""));
    EXPECT_EQ(maxVersionWidth, widths[i]);
  }
}

TEST(VersionClassTest, ReportLinesShareOneDashColumn) {
  int32_t maxVersionWidth = 0;
  const VersionClass a = VersionClass::fromVersionWord(0x01020304, "a.srec");
  widenVersionWidth(&maxVersionWidth, a);
  EXPECT_EQ(a.reportLine(maxVersionWidth), "Version: 1.2.3.4 - a.srec");
  const VersionClass b = VersionClass::fromVersionWord(0x0A141E28, "b.sbin");
  widenVersionWidth(&maxVersionWidth, b);
  EXPECT_EQ(a.reportLine(maxVersionWidth), "Version: 1.2.3.4     - a.srec");
  EXPECT_EQ(b.reportLine(maxVersionWidth), "Version: 10.20.30.40 - b.sbin");
  EXPECT_EQ(a.reportLine(maxVersionWidth).find('-'), 21u);
}

TEST(VersionClassTest, EmptyNameEndsTheLineWithDashAndBlank) {
  EXPECT_EQ(VersionClass::fromVersionWord(0, "").reportLine(7), "Version: 0.0.0.0 - ");
}

// A version of one character beside one of 64 gets 63 blanks; a width
// wider than any version text gets no more.
TEST(VersionClassTest, AlignmentBlanksStopAtTheWidestVersion) {
  VersionClass odd;
  odd.ver1 = odd.ver2 = odd.ver3 = odd.ver4 = 0;
  EXPECT_EQ(odd.reportLine(100), "Version: 0.0.0.0 " + std::string(63, ' ') + "- ");
  EXPECT_EQ(odd.reportLine(3), "Version: 0.0.0.0 - ");
}

// Each layout's version text, as the report aligns it.
TEST(VersionClassTest, LayoutsWriteTheirVersions) {
  const uint8_t bytes[64] = {3, 4, 1, 2, 0xDD, 0xCC, 0xBB, 0xAA};
  const struct {
    const char* layout;
    const char* text;
  } cases[] = {
      {"2301", "1.2.3.4"},
      {"0123", "3.4.1.2"},
      {"3210", "2.1.4.3"},
      {"mcuboot", "3.4.513+2864434397"},
      {"u32le", "33620995"},
      {"u32be", "50594050"},
      {"hex:8", "03040102ddccbbaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const VersionClass v = VersionClass::fromLayout(*layoutNamed(c.layout), bytes, "f");
    EXPECT_EQ(v.versionText(), c.text);
    EXPECT_TRUE(v.valid);
  }
  std::string wide(64, 'w');
  const VersionClass string = VersionClass::fromLayout(
      *layoutNamed("str:64"), reinterpret_cast<const uint8_t*>(wide.data()), "s");
  const VersionClass narrow = VersionClass::fromLayout(*layoutNamed("u32le"), bytes + 8, "n");
  int32_t width = 0;
  widenVersionWidth(&width, narrow);
  widenVersionWidth(&width, string);
  EXPECT_EQ(narrow.reportLine(width), "Version: 0 " + std::string(63, ' ') + "- n");
  EXPECT_EQ(string.reportLine(width), "Version: " + wide + " - s");
}

}  // namespace
