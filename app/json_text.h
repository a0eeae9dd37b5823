// Texts in JSON: strings escaped so that any bytes make a valid line.
#ifndef FWVER_APP_JSON_TEXT_H_
#define FWVER_APP_JSON_TEXT_H_

#include <string>
#include <string_view>

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` as a JSON string, quotes included: '"', '\' and control characters
// escaped, and each byte that is not part of well-formed UTF-8 replaced by
// U+FFFD.
std::string jsonString(std::string_view text);

// The bytes of `text` in lower-case hex, two digits each.
std::string hexBytes(std::string_view text);

#endif  // FWVER_APP_JSON_TEXT_H_
