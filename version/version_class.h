// One image file's firmware version, and the width that aligns a report.
#ifndef FWVER_VERSION_VERSION_CLASS_H_
#define FWVER_VERSION_VERSION_CLASS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "version/version_layout.h"

// The version found in one image file, as a plain value record.
struct VersionClass {
  std::string fileName;
  // The numbers, most significant first: four, or with a layout of one
  // number ver1 alone.
  int64_t ver1 = 0;
  int64_t ver2 = 0;
  int64_t ver3 = 0;
  int64_t ver4 = 0;
  std::string text;      // a layout of text: the version
  VersionLayout layout;  // the layout it was read by
  bool valid = false;

  // Builds from four bytes in the order they are stored in the image:
  // b2.b3.b0.b1 (two 16-bit halves, low half first, high byte first).
  static VersionClass fromVersionBytes(uint8_t b0, uint8_t b1, uint8_t b2,
                                       uint8_t b3, const std::string& name);

  // Builds from a 32-bit word: bits 31..24 are ver1, down to bits 7..0.
  static VersionClass fromVersionWord(uint32_t word, const std::string& name);

  // Builds from the layout's bytes, which it does not refuse
  // (layoutRefusal).
  static VersionClass fromLayout(const VersionLayout& layout, const uint8_t* bytes,
                                 const std::string& name);

  // The version as the layout writes it: "%d.%d.%d.%d" by default,
  // "1.2.3+4" for mcuboot, one number, or the text.
  std::string versionText() const;

  // The record's report line, without line end, with the dash column
  // aligned to `maxVersionWidth`, the report's widest version text.
  std::string reportLine(int32_t maxVersionWidth) const;
};

// Appends to `line` the report line of a version whose text is
// `versionText`, found in `fileName`, without line end, with the dash
// column aligned to `maxVersionWidth`.
void appendReportLine(std::string* line, std::string_view versionText, std::string_view fileName,
                      int32_t maxVersionWidth);

// The widest version text: a string of 64 characters, 32 bytes in hex.
constexpr int32_t kMostVersionWidth = 64;

// Raises `*maxVersionWidth`, the width that aligns one report, to the width
// of `version`'s text (or of `versionText`) when that is wider: it only
// ever rises. The report takes each version into it as the version
// reaches it.
void widenVersionWidth(int32_t* maxVersionWidth, const VersionClass& version);
void widenVersionWidth(int32_t* maxVersionWidth, std::string_view versionText);

#endif  // FWVER_VERSION_VERSION_CLASS_H_
