// One image file's firmware version, and the width that aligns a report.
#ifndef FWVER_VERSION_VERSION_CLASS_H_
#define FWVER_VERSION_VERSION_CLASS_H_

#include <cstdint>
#include <string>

// The version found in one image file, as a plain value record.
struct VersionClass {
  std::string fileName;
  int32_t ver1 = 0;  // most significant
  int32_t ver2 = 0;
  int32_t ver3 = 0;
  int32_t ver4 = 0;  // least significant
  bool valid = false;

  // Builds from four bytes in the order they are stored in the image:
  // b2.b3.b0.b1 (two 16-bit halves, low half first, high byte first).
  static VersionClass fromVersionBytes(uint8_t b0, uint8_t b1, uint8_t b2,
                                       uint8_t b3, const std::string& name);

  // Builds from a 32-bit word: bits 31..24 are ver1, down to bits 7..0.
  static VersionClass fromVersionWord(uint32_t word, const std::string& name);

  // The version in dotted decimal, "%d.%d.%d.%d".
  std::string versionText() const;

  // The record's report line, without line end, with the dash column
  // aligned to `maxVersionWidth`, the report's widest version text.
  std::string reportLine(int32_t maxVersionWidth) const;
};

// Raises `*maxVersionWidth`, the width that aligns one report, to the width
// of `version`'s text when that is wider: it only ever rises. The report
// takes each version into it as the version reaches it.
void widenVersionWidth(int32_t* maxVersionWidth, const VersionClass& version);

#endif  // FWVER_VERSION_VERSION_CLASS_H_
