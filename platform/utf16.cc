/*
 * Turns UTF-16 into UTF-8 and back without losing a surrogate that lacks its partner. Going out, a
 * pair is joined into one code of four bytes, and a lone surrogate takes the ordinary three-byte
 * form; coming back, the decoder accepts that form. The round trip holds from UTF-16 only: ED A0
 * BD ED B8 80 decodes to a pair, which is written as F0 9F 98 80.
 */
#include "platform/utf16.h"

#include <cstdint>

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the UTF-8 bytes of `code`, a surrogate's value included.
void appendUtf8(char32_t code, std::string* text) {
  const auto put = [&](uint32_t byte) { text->push_back(static_cast<char>(byte)); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
    put(0xC0 | code >> 6);
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | code >> 12);
    put(0x80 | (code >> 6 & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | code >> 18);
    put(0x80 | (code >> 12 & 0x3F));
    put(0x80 | (code >> 6 & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

// The code of the sequence at `text[at]` and its length in bytes; a length
// of 0 when no sequence starts there. Surrogate values are taken as codes.
struct Decoded {
  char32_t code;
  size_t length;
};
// `at` must lie inside `text`, as the lead byte is read unchecked.
Decoded decodeAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  char32_t code;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // C0 and C1 are left out, since they could only begin overlong forms; 80 to BF only continue a
  // sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;  // no overlong forms
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 0};
  }
  // The length is tested first, so that byte(1) is not read past the end.
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return {0, 0};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    code = code << 6 | (byte(i) & 0x3F);
  }
  return {code, length};
}

}  // namespace

std::string utf8FromUtf16(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (isHighSurrogate(code) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes the low half,
      // which would otherwise be written again.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    appendUtf8(code, &text);
  }
  return text;
}

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string units;
  // Enough for any text: no sequence gives more units than it has bytes.
  units.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Decoded decoded = decodeAt(text, at);
    if (decoded.length == 0) {
      units.push_back(u'\uFFFD');
      // Only one byte is skipped, so a good character right after a broken sequence is kept.
      ++at;
      continue;
    }
    if (decoded.code >= 0x10000) {
      // The reverse of the joining above: 0x1F600 less 0x10000 is 0xF600, which splits into 0x3D
      // and 0x200, giving D83D DE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((decoded.code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((decoded.code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(decoded.code));
    }
    at += decoded.length;
  }
  return units;
}
