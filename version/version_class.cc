#include "version/version_class.h"

#include <cstdio>

namespace {

// The common tail of both builders: fills the record.
VersionClass build(int32_t v1, int32_t v2, int32_t v3, int32_t v4,
                   const std::string& name) {
  VersionClass record;
  record.fileName = name;
  record.ver1 = v1;
  record.ver2 = v2;
  record.ver3 = v3;
  record.ver4 = v4;
  record.valid = true;
  return record;
}

}  // namespace

VersionClass VersionClass::fromVersionBytes(uint8_t b0, uint8_t b1, uint8_t b2,
                                            uint8_t b3,
                                            const std::string& name) {
  return build(b2, b3, b0, b1, name);
}

VersionClass VersionClass::fromVersionWord(uint32_t word,
                                           const std::string& name) {
  return build(static_cast<int32_t>((word >> 24) & 0xFF),
               static_cast<int32_t>((word >> 16) & 0xFF),
               static_cast<int32_t>((word >> 8) & 0xFF),
               static_cast<int32_t>(word & 0xFF), name);
}

std::string VersionClass::versionText() const {
  // Four 32-bit numbers in decimal with dots: at most 4 * 11 + 3 characters.
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(ver1),
                static_cast<int>(ver2), static_cast<int>(ver3),
                static_cast<int>(ver4));
  return text;
}

std::string VersionClass::reportLine(int32_t maxVersionWidth) const {
  static const std::string kBlanks(41, ' ');
  const std::string version = versionText();
  const int32_t n = maxVersionWidth - static_cast<int32_t>(version.size());
  const size_t blanks = n <= 0 ? 0 : n >= 41 ? 41 : static_cast<size_t>(n);
  std::string line = "Version: ";
  line += version;
  line += ' ';
  line.append(kBlanks, 0, blanks);
  line += "- ";
  line += fileName;
  return line;
}

void widenVersionWidth(int32_t* maxVersionWidth, const VersionClass& version) {
  const int32_t width = static_cast<int32_t>(version.versionText().size());
  if (width > *maxVersionWidth) *maxVersionWidth = width;
}
