/*
 * Reads S-record texts from an in-memory disk and compares the version found with an expected one.
 * Both tests go through scan, which reads the same content at each level of detail, cross-checks
 * the two results and reduces them to one string. The first test supplies hand-made files with
 * known answers; the second takes its answers from a reference reader, so random images need no
 * written expectation.
 */
#include "image/srec/srec_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/memory_disk.h"
#include "testing/image_builder.h"
#include "testing/reference_readers.h"

namespace {

const char kHeader[] = "S00600004844521B\n";
const char kVersion[] = "S20808200003040102C5\n";  // 1.2.3.4 at 0x82000
const char kEnd[] = "S9030000FC\n";

// The version text a file's scan gives, or "none". Both levels of detail
// must come to the same version.
std::string scan(const std::string& content) {
  MemoryDisk disk;
  disk.addFile("f.srec", content);
  const ImageRead fast = readSrecImage("f.srec", disk, Detail::kVersion);
  const ImageRead explained = readSrecImage("f.srec", disk, Detail::kExplained);
  // Both reads must have closed their file by now, whatever they found.
  EXPECT_EQ(disk.openFiles(), 0);
  EXPECT_EQ(fast.result, explained.result);
  EXPECT_EQ(fast.version.valid, fast.result == ReadResult::kVersion);
  // Any result without a version becomes "none", so a failed read looks the same here as a file
  // without one.
  if (!fast.version.valid) return "none";
  EXPECT_EQ(fast.version.fileName, "f.srec");
  EXPECT_EQ(fast.version.versionText(), explained.version.versionText());
  return fast.version.versionText();
}

// Where two lines carry a version, the versions differ, so the answer shows which line was taken.
TEST(ReadSrecImageTest, FindsTheFirstLineAtAVersionLocation) {
  const std::string at86000_20 =
      "S218086000000000000000000000000000000000000304010275\n";
  // One data byte fewer than above, count 0x17 instead of 0x18: the version's last byte, at offset
  // 19, is missing, so the line carries none.
  const std::string at86000_19 =
      "S2170860000000000000000000000000000000000003040178\n";
  const struct {
    const char* what;
    std::string content;
    const char* version;
  } cases[] = {
      {"header, version, end", std::string(kHeader) + kVersion + kEnd, "1.2.3.4"},
      {"as an S3 line", std::string(kHeader) + "S3090008200003040102C4\n" + kEnd,
       "1.2.3.4"},
      {"bad checksum", std::string(kHeader) + "S20808200003040102C6\n" + kEnd, "none"},
      {"empty file", "", "none"},
      {"only short lines", "\n\nS1\nS12\n\n", "none"},
      {"20 bytes at 0x86000", at86000_20, "1.2.3.4"},
      {"19 bytes at 0x86000, then 0x108010",
       at86000_19 + "S208108010050607083D\n", "7.8.5.6"},
      {"two version lines", std::string(kVersion) + "S208108010050607083D\n",
       "1.2.3.4"},
      {"after the end line", std::string(kHeader) + kEnd + kVersion, "1.2.3.4"},
      {"carriage returns", "S00600004844521B\r\nS20808200003040102C5\r\n", "1.2.3.4"},
      {"lower case", "s9030000fc\nS20808200003040102c5\n", "1.2.3.4"},
      {"blanks after the checksum", "S20808200003040102C5   \n", "1.2.3.4"},
      {"a blank before the S", " S20808200003040102C5\n", "none"},
      {"0x1A before the version", std::string(kHeader) + "\x1a" + kVersion, "none"},
      {"no final line feed", "S20808200003040102C5", "1.2.3.4"},
      {"corrupt, then good", "S20808200003040102C4\nS208108010050607083D\n",
       "7.8.5.6"},
      // A version needs its four bytes: an end line at a location, or any
      // shorter line there, carries none and a later line still decides.
      {"end line at a location", "S804082000D3\n", "none"},
      {"end line at a location, then the version",
       "S804082000D3\nS208108010050607083D\n", "7.8.5.6"},
      {"short line borrows nothing", at86000_19 + srecLine(2, 0x82000, {3, 4}) + "\n",
       "none"},
      {"a long line at a location",
       srecLine(2, 0x82000, filled(251, 0)) + std::string(100000, 'F') + "\n" + kVersion,
       "0.0.0.0"},
      {"a line past 514 characters",
       std::string(kHeader) + std::string(5000, 'S') + "\n" + kVersion, "1.2.3.4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scan(c.content), c.version);
  }
}

TEST(ReadSrecImageTest, AgreesWithDecodingEveryLine) {
  // The fixed seed gives the same images on each run, so a mismatch can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 5000; ++round) {
    const std::string image = randomSrecImage(random);
    ASSERT_EQ(scan(image), referenceSrecVersionLine(image).version) << image;
  }
}

}  // namespace
