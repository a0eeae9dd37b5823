// On POSIX only '/' separates directories.
#include "platform/path.h"

size_t directoryPartLength(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

const bool kWildcardStandsForCharacter = false;
