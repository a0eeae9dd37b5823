// How a pattern splits into its directory part and its last component.
#ifndef FWVER_PLATFORM_PATH_H_
#define FWVER_PLATFORM_PATH_H_

#include <cstddef>
#include <string_view>

// The length of the directory part of `path`: everything up to and
// including its last separator, 0 when it has none.
size_t directoryPartLength(std::string_view path);

#endif  // FWVER_PLATFORM_PATH_H_
