// How a pattern splits into its directory part and its last component, and
// what a wildcard stands for.
#ifndef FWVER_PLATFORM_PATH_H_
#define FWVER_PLATFORM_PATH_H_

#include <cstddef>
#include <string_view>

// The length of the directory part of `path`: everything up to and
// including its last separator, 0 when it has none.
size_t directoryPartLength(std::string_view path);

// Whether '?' in a pattern stands for one character of a name's UTF-8, as
// on Windows, whose names are characters; else for one byte, as on POSIX
// systems, whose names are bytes.
extern const bool kWildcardStandsForCharacter;

#endif  // FWVER_PLATFORM_PATH_H_
