#include "app/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonTextTest, EscapesWhatJsonForbidsAndReplacesBrokenUtf8) {
  const struct {
    std::string text;
    bool valid;
    const char* json;
  } cases[] = {
      {"a.srec", true, "\"a.srec\""},
      {"", true, "\"\""},
      {"q\"b\\s", true, "\"q\\\"b\\\\s\""},
      {"l\nt\tc\r", true, "\"l\\nt\\tc\\r\""},
      {std::string("\x01\x1f\x7f", 3), true, "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0x", 5), true, "\"nul\\u0000x\""},
      {"\xC3\xA9t\xC3\xA9", true, "\"\xC3\xA9t\xC3\xA9\""},
      {"\xF0\x9F\x98\x80", true, "\"\xF0\x9F\x98\x80\""},
      // Each byte that is not part of well-formed UTF-8 becomes U+FFFD.
      {"a\xFF" "b", false, "\"a\xEF\xBF\xBD" "b\""},
      {"\xC3", false, "\"\xEF\xBF\xBD\""},
      {"\xC0\xAF", false, "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},          // overlong
      {"\xED\xA0\x80", false, "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {"\xF4\x90\x80\x80", false,
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
      {"\xE2\x82" "x", false, "\"\xEF\xBF\xBD\xEF\xBF\xBD" "x\""},  // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hexBytes(c.text));
    EXPECT_EQ(isValidUtf8(c.text), c.valid);
    EXPECT_EQ(jsonString(c.text), c.json);
  }
}

TEST(JsonTextTest, HexKeepsEveryByte) {
  EXPECT_EQ(hexBytes(std::string("\x00\x7f\x80\xff" "A", 5)), "007f80ff41");
  EXPECT_EQ(hexBytes(""), "");
}

}  // namespace
