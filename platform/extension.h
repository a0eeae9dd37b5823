// The extension of a file name.
#ifndef FWVER_PLATFORM_EXTENSION_H_
#define FWVER_PLATFORM_EXTENSION_H_

#include <string_view>

// The text from the name's last dot to its end, or "" without a dot.
std::string_view findExtension(std::string_view name);

// Whether two texts are equal, ignoring the case of the letters A to Z.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

#endif  // FWVER_PLATFORM_EXTENSION_H_
