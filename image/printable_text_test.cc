#include "image/printable_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(NameTextTest, EscapesControlCharactersAndNothingElse) {
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"plain.srec", "plain.srec"},
      // A backslash, Latin-1 and an emoji in UTF-8 stay as they are.
      {"dir\\caf\xC3\xA9\xF0\x9F\x98\x80.srec", "dir\\caf\xC3\xA9\xF0\x9F\x98\x80.srec"},
      {"a\nVersion: 9.9.9.9 - fake.srec", "a\\x0AVersion: 9.9.9.9 - fake.srec"},
      {std::string("\0\x1B[2J\x1F\x7F", 7), "\\x00\\x1B[2J\\x1F\\x7F"},
      // C1 as UTF-8 spells it (U+0080, U+009B CSI, U+009F), both bytes; the
      // characters on either side of that range, and a lone 0xC2, stay.
      {"\xC2\x80\xC2\x9B\xC2\x9F", "\\xC2\\x80\\xC2\\x9B\\xC2\\x9F"},
      {"\xC2\xA0\xC2\x7F\xC2", "\xC2\xA0\xC2\\x7F\xC2"},
      {"\x9B[2J", "\x9B[2J"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nameText(c.name), c.text) << c.text;
  }
}

TEST(PrintableTextTest, EscapesEveryByteOutsidePrintableAsciiAndTheBackslash) {
  EXPECT_EQ(printableText(".text"), ".text");
  EXPECT_EQ(printableText("a\\b\x1B\xC3\xA9"), "a\\x5Cb\\x1B\\xC3\\xA9");
}
