#include "version/version_class.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

namespace {

// The common tail of the builders: fills the record.
VersionClass build(int64_t v1, int64_t v2, int64_t v3, int64_t v4, const std::string& name) {
  VersionClass record;
  record.fileName = name;
  record.ver1 = v1;
  record.ver2 = v2;
  record.ver3 = v3;
  record.ver4 = v4;
  record.valid = true;
  return record;
}

uint32_t littleEndian(const uint8_t* b, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = value << 8 | b[i];
  return value;
}

// The bytes of a string layout before its first NUL.
std::string stringOf(const uint8_t* bytes, size_t size) {
  size_t length = 0;
  while (length < size && bytes[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string hexOf(const uint8_t* bytes, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += "0123456789abcdef"[bytes[i] >> 4];
    text += "0123456789abcdef"[bytes[i] & 0xF];
  }
  return text;
}

}  // namespace

VersionClass VersionClass::fromVersionBytes(uint8_t b0, uint8_t b1, uint8_t b2,
                                            uint8_t b3,
                                            const std::string& name) {
  return build(b2, b3, b0, b1, name);
}

VersionClass VersionClass::fromVersionWord(uint32_t word,
                                           const std::string& name) {
  return build((word >> 24) & 0xFF, (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF,
               name);
}

VersionClass VersionClass::fromLayout(const VersionLayout& layout, const uint8_t* b,
                                      const std::string& name) {
  VersionClass record;
  switch (layout.kind) {
    case LayoutKind::k2301: record = build(b[2], b[3], b[0], b[1], name); break;
    case LayoutKind::k0123: record = build(b[0], b[1], b[2], b[3], name); break;
    case LayoutKind::k3210: record = build(b[3], b[2], b[1], b[0], name); break;
    case LayoutKind::kMcuboot:
      record = build(b[0], b[1], littleEndian(b + 2, 2), littleEndian(b + 4, 4), name);
      break;
    case LayoutKind::kU32le: record = build(littleEndian(b, 4), 0, 0, 0, name); break;
    case LayoutKind::kU32be:
      record = build(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3],
                     0, 0, 0, name);
      break;
    case LayoutKind::kString:
      record = build(0, 0, 0, 0, name);
      record.text = stringOf(b, layout.size);
      break;
    case LayoutKind::kHex:
      record = build(0, 0, 0, 0, name);
      record.text = hexOf(b, layout.size);
      break;
  }
  record.layout = layout;
  return record;
}

std::string VersionClass::versionText() const {
  // Numbers in decimal, each followed by its separator ('\0': none): at
  // most 4 * 20 characters and 3 separators. Written without a format
  // string, since a report of thousands of files writes each twice.
  const auto numbers = [](std::initializer_list<std::pair<int64_t, char>> parts) {
    char text[96];
    char* at = text;
    for (const auto& [number, separator] : parts) {
      at = std::to_chars(at, text + sizeof text, number).ptr;
      if (separator != '\0') *at++ = separator;
    }
    return std::string(text, at);
  };
  switch (layout.kind) {
    case LayoutKind::kMcuboot:
      return numbers({{ver1, '.'}, {ver2, '.'}, {ver3, '+'}, {ver4, '\0'}});
    case LayoutKind::kU32le:
    case LayoutKind::kU32be:
      return numbers({{ver1, '\0'}});
    case LayoutKind::kString:
    case LayoutKind::kHex:
      return this->text;
    default:
      return numbers({{ver1, '.'}, {ver2, '.'}, {ver3, '.'}, {ver4, '\0'}});
  }
}

std::string VersionClass::reportLine(int32_t maxVersionWidth) const {
  std::string line;
  appendReportLine(&line, versionText(), fileName, maxVersionWidth);
  return line;
}

void appendReportLine(std::string* line, std::string_view versionText, std::string_view fileName,
                      int32_t maxVersionWidth) {
  // The blanks that align the narrowest version to the widest at the most.
  static const std::string kBlanks(kMostVersionWidth - 1, ' ');
  const int32_t n = maxVersionWidth - static_cast<int32_t>(versionText.size());
  const size_t blanks = n <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), kBlanks.size());
  *line += "Version: ";
  *line += versionText;
  *line += ' ';
  line->append(kBlanks, 0, blanks);
  *line += "- ";
  *line += fileName;
}

void widenVersionWidth(int32_t* maxVersionWidth, const VersionClass& version) {
  widenVersionWidth(maxVersionWidth, version.versionText());
}

void widenVersionWidth(int32_t* maxVersionWidth, std::string_view versionText) {
  const int32_t width = static_cast<int32_t>(versionText.size());
  if (width > *maxVersionWidth) *maxVersionWidth = width;
}
