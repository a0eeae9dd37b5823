/*
 * Checks the two conversions against tables of names and bytes. The first table runs both ways and
 * holds lone surrogates beside plain text; the second runs from UTF-8 only, since broken bytes
 * cannot come back from U+FFFD.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

#include "app/json_text.h"

namespace {

// Each name as Windows stores it and as the tool holds it, both ways.
TEST(Utf16Test, EveryNameComesBackUnchanged) {
  const struct {
    const char* label;
    std::u16string units;
    std::string utf8;
    bool validUtf8;  // whether --json can give it without name_hex
  } cases[] = {
      {"ascii", u"a.srec", "a.srec", true},
      {"empty", u"", "", true},
      {"latin1", u"caf\u00E9", "caf\xC3\xA9", true},
      {"edges", u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
       true},
      {"cjk", u"\u65E5\u672C.srec", "\xE6\x97\xA5\xE6\x9C\xAC.srec", true},
      {"pair", u"emoji\U0001F600", "emoji\xF0\x9F\x98\x80", true},
      {"highest", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
      {"lone high", std::u16string(u"a") + char16_t(0xD83D) + u"b", "a\xED\xA0\xBD" "b", false},
      {"lone low", std::u16string(u"a") + char16_t(0xDE00), "a\xED\xB8\x80", false},
      {"high at end", std::u16string(u"x") + char16_t(0xDBFF), "x\xED\xAF\xBF", false},
      {"low before high", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
       "\xED\xB0\x80\xED\xA0\x80", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8FromUtf16(c.units), c.utf8) << c.label;
    EXPECT_TRUE(utf16FromUtf8(c.utf8) == c.units) << c.label;
    // Lone surrogates survive the round trip and yet are not valid UTF-8.
    EXPECT_EQ(isValidUtf8(c.utf8), c.validUtf8) << c.label;
  }
}

// Bytes that start no sequence stand for U+FFFD, one each; what follows
// them is still read.
TEST(Utf16Test, BytesOutsideUtf8BecomeReplacementCharacters) {
  // E0 80 and F4 90 fail on the range of the second byte, after which the rest are stray
  // continuation bytes, so the count of U+FFFD equals the count of bytes. Literals are split
  // before "a" because a hex escape would take it as a digit.
  const struct {
    const char* label;
    std::string text;
    std::u16string units;
  } cases[] = {
      {"latin1 byte", "caf\xE9.srec", u"caf\uFFFD.srec"},
      {"lone continuation", "\x80" "a", u"\uFFFDa"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short", "\xE6\x97", u"\uFFFD\uFFFD"},
      {"cut by ascii", "\xF0\x9F" "a", u"\uFFFD\uFFFDa"},
  };
  for (const auto& c : cases) EXPECT_TRUE(utf16FromUtf8(c.text) == c.units) << c.label;
}

}  // namespace
