// Why a file shows no version, and where the deciding record stands, as
// both readers tell it when asked for the detail.
#include "image/missed_version.h"

#include <gtest/gtest.h>

#include "image/sbin_image.h"
#include "image/srec_image.h"
#include "platform/memory_disk.h"
#include "testing/image_builder.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};
const std::string kHeader = srecLine(0, 0, {'h', 'd', 'r'}) + "\n";
const char kNoLocation[] =
    "no record starts at a version location "
    "(0x82000, 0x86000, 0x86008, 0x108010, 0x3D8010, 0x3DC010)";

// The outcome of reading `content` as `name` with every detail.
Outcome readExplained(const std::string& name, const std::string& content) {
  MemoryDisk disk;
  disk.addFile(name, content);
  const bool srec = name.size() > 5 && name.substr(name.size() - 5) == ".srec";
  return srec ? readSrecImage(name, disk, Detail::kExplained)
              : readSbinImage(name, disk, Detail::kExplained);
}

// `line` with one checksum digit changed.
std::string badChecksum(std::string line) {
  line.back() = line.back() == '0' ? '1' : '0';
  return line;
}

TEST(MissedVersionTest, NamesTheMostTellingReason) {
  const std::string at86000_16 = srecLine(2, 0x86000, filled(16, 0)) + "\n";
  const struct {
    const char* name;
    std::string content;
    std::string reason;
  } cases[] = {
      {"empty.srec", "", kNoLocation},
      {"blank.sbin", sbinImage({sbinRecord(0x1000, filled(8, 1))}), kNoLocation},
      {"tiny.sbin", "ab", kNoLocation},
      {"short.srec", kHeader + "\n" + at86000_16,
       "the record at 0x86000 (line 3) has 16 data bytes; the version there needs 20"},
      {"end.srec", kHeader + srecLine(8, 0x82000, {}) + "\n",
       "the record at 0x82000 (line 2) has 0 data bytes; the version there needs 4"},
      {"short.sbin", sbinImage({sbinRecord(0x1000, filled(4, 1)), sbinRecord(0x86008, {1, 2})}),
       "the record at 0x86008 (offset 20) has 2 data bytes; the version there needs 4"},
      {"sums.srec",
       kHeader + badChecksum(srecLine(2, 0x82000, kV1234)) + "\n" + kHeader +
           badChecksum(srecLine(3, 0x108010, kV1234)) + "\n",
       "2 lines at version locations fail their checksum (lines 2, 4)"},
      {"sum.srec", badChecksum(srecLine(2, 0x3DC010, kV1234)),
       "1 line at a version location fails its checksum (line 1)"},
      {"cover.srec", kHeader + srecLine(2, 0x81FF0, filled(32, 0)) + "\n",
       "the record at line 2 spans 0x81FF0-0x8200F and covers 0x82000, "
       "but a version record must start there"},
      {"cover.sbin", sbinImage({sbinRecord(0x86001, filled(16, 0))}),
       "the record at offset 2 spans 0x86001-0x86010 and covers 0x86008, "
       "but a version record must start there"},
      {"cut.sbin", sbinImage({sbinRecord(0x1000, {1}), sbinHeader(0x82000, 8)}) + "abc",
       "the record at offset 17 runs past the end of the file"},
      {"header.sbin", "abc", "the record at offset 2 runs past the end of the file"},
      {"eof.srec", kHeader + "\x1a" + srecLine(2, 0x82000, kV1234) + "\n",
       "a byte 0x1A at offset " + std::to_string(kHeader.size()) +
           " ends the text; the 21 bytes after it are not read"},
      {"eof-last.srec", kHeader + "\x1a", kNoLocation},
      // A short record is the likelier cause than the end of the text.
      {"both.srec", at86000_16 + "\x1a" + "x", 
       "the record at 0x86000 (line 1) has 16 data bytes; the version there needs 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = readExplained(c.name, c.content);
    EXPECT_EQ(outcome.kind, OutcomeKind::kNoVersion);
    EXPECT_EQ(outcome.reason, c.reason);
  }
}

TEST(MissedVersionTest, ListsTheFirstChecksumFailuresAndCountsTheRest) {
  std::string content;
  for (int i = 0; i < 10; ++i) content += badChecksum(srecLine(2, 0x82000, kV1234)) + "\n";
  EXPECT_EQ(readExplained("many.srec", content).reason,
            "10 lines at version locations fail their checksum "
            "(lines 1, 2, 3, 4, 5, 6, 7, 8, ...)");
}

TEST(MissedVersionTest, PlacesTheDecidingRecord) {
  const std::string lines = kHeader + "\r\n" + srecLine(2, 0x1000, filled(16, 0)) + "\r\n";
  const struct {
    const char* name;
    std::string content;
    uint32_t address;
    uint64_t position;
  } cases[] = {
      {"a.srec", lines + srecLine(2, 0x82000, kV1234) + "\n", 0x82000, 4},
      {"long.srec", std::string(100000, 'x') + "\n" + srecLine(3, 0x86008, kV1234), 0x86008, 2},
      {"a.sbin", sbinImage({sbinRecord(0x1000, filled(9, 1)), sbinRecord(0x3D8010, kV1234)}),
       0x3D8010, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = readExplained(c.name, c.content);
    ASSERT_EQ(outcome.kind, OutcomeKind::kVersion);
    EXPECT_EQ(outcome.version.versionText(), "1.2.3.4");
    EXPECT_EQ(outcome.address, c.address);
    EXPECT_EQ(outcome.position, c.position);
  }
}

}  // namespace
