/*
 * Checks both functions at their edges: names with one dot, several or none, and pairs of texts
 * that differ only just.
 */
#include "platform/extension.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtensionTest, IsTheTextFromTheLastDot) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {
      {"a.srec", ".srec"}, {"a.srec.bak", ".bak"}, {"noext", ""},
      {".srec", ".srec"},  {"a.", "."},            {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(findExtension(c.name), c.extension) << c.name;
}

TEST(ExtensionTest, ComparesIgnoringOnlyAsciiLetterCase) {
  EXPECT_TRUE(equalsIgnoringAsciiCase(".SREC", ".srec"));
  EXPECT_TRUE(equalsIgnoringAsciiCase(".sBiN", ".sbin"));
  // One character more, then one fewer: neither a prefix nor a longer text may pass as equal.
  EXPECT_FALSE(equalsIgnoringAsciiCase(".srec2", ".srec"));
  EXPECT_FALSE(equalsIgnoringAsciiCase(".sre", ".srec"));
  // 0xC5 and 0xE5 also differ by 32, but lie outside A to Z.
  EXPECT_FALSE(equalsIgnoringAsciiCase(".sr\xC5" "c", ".sr\xE5" "c"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by 32
}

}  // namespace
