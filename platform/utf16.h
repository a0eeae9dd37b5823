// Names between the tool's UTF-8 and the UTF-16 of Windows' own calls.
//
// A Windows name is any sequence of 16-bit units, and may hold a surrogate
// without its partner, which no UTF-8 text can. Such a unit is written as
// the three bytes that UTF-8 would give its value (ED A0 80 to ED BF BF),
// so every name the system can store comes back unchanged from its UTF-8
// form. Every other name is plain, well-formed UTF-8.
#ifndef FWVER_PLATFORM_UTF16_H_
#define FWVER_PLATFORM_UTF16_H_

#include <string>
#include <string_view>

// `units` in UTF-8, a lone surrogate as its three bytes.
std::string utf8FromUtf16(std::u16string_view units);

// `text` in UTF-16: the inverse of utf8FromUtf16. A byte that starts no
// sequence of it becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);

#endif  // FWVER_PLATFORM_UTF16_H_
