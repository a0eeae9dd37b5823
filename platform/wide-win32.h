// The tool's UTF-8 names (platform/utf16.h) as the wide strings of
// Windows' own calls, and back.
#ifndef FWVER_PLATFORM_WIDE_WIN32_H_
#define FWVER_PLATFORM_WIDE_WIN32_H_

#include <string>
#include <string_view>

#include "platform/utf16.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

// `text` as a wide string.
inline std::wstring wide(std::string_view text) {
  const std::u16string units = utf16FromUtf8(text);
  return std::wstring(units.begin(), units.end());
}

// The wide string `text` in the tool's UTF-8.
inline std::string narrow(std::wstring_view text) {
  return utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

#endif  // FWVER_PLATFORM_WIDE_WIN32_H_
