// On Windows both '\' and '/' separate directories, and "C:" ends a drive.
#include "platform/path.h"

size_t directoryPartLength(std::string_view path) {
  const size_t last = path.find_last_of("\\/:");
  return last == std::string_view::npos ? 0 : last + 1;
}

const bool kWildcardStandsForCharacter = true;
