// Why a file shows no version, and where the deciding record stands, as
// both readers tell it when asked for the detail.
#include "image/missed_version.h"

#include <gtest/gtest.h>

#include <random>

#include "image/bin/bin_image.h"
#include "image/dfuse/dfuse_image.h"
#include "image/elf/elf_image.h"
#include "image/ihex/ihex_image.h"
#include "image/sbin/sbin_image.h"
#include "image/srec/srec_image.h"
#include "image/srec/srec_version_line.h"
#include "image/titxt/ti_txt_image.h"
#include "image/uf2/uf2_image.h"
#include "platform/memory_disk.h"
#include "testing/container_builder.h"
#include "testing/elf_builder.h"
#include "testing/image_builder.h"
#include "testing/read_outcome.h"
#include "testing/reference_readers.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};
const std::string kHeader = srecLine(0, 0, {'h', 'd', 'r'}) + "\n";
const char kNoLocation[] =
    "no record starts at a version location "
    "(0x82000, 0x86000, 0x86008, 0x108010, 0x3D8010, 0x3DC010)";

// What reading `content` as `name` with every detail finds.
ImageRead readExplained(const std::string& name, const std::string& content) {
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
      {"empty.srec", "", "the file is empty"},
      {"blob.srec", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\x11\x22", 12),
       "not S-record text: no line starts with 'S'"},
      // A 0x1A that ends the text before any line is named.
      {"eof-blob.srec", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\x1a\x11\x22", 13),
       "a byte 0x1A at offset 10 ends the text before any line starts with 'S'; the 2 bytes "
       "after it are not read"},
      {"eof-first.srec", "\x1a" + srecLine(2, 0x82000, kV1234) + "\n",
       "a byte 0x1A at offset 0 ends the text before any line starts with 'S'; the 21 bytes "
       "after it are not read"},
      {"text.srec", "hello\nworld\n", "not S-record text: no line starts with 'S'"},
      {"blank.sbin", sbinImage({sbinRecord(0x1000, filled(8, 1))}), kNoLocation},
      {"tiny.sbin", "ab", kNoLocation},
      {"short.srec", kHeader + "\n" + at86000_16,
       "the record at 0x86000 (line 3) has 16 data bytes; the version is read from data "
       "bytes 16-19 (0x86010-0x86013), so it needs 20"},
      {"end.srec", kHeader + srecLine(8, 0x82000, {}) + "\n",
       "the record at 0x82000 (line 2) has 0 data bytes; the version is read from data "
       "bytes 0-3 (0x82000-0x82003), so it needs 4"},
      {"short.sbin", sbinImage({sbinRecord(0x1000, filled(4, 1)), sbinRecord(0x86008, {1, 2})}),
       "the record at 0x86008 (offset 20) has 2 data bytes; the version is read from data "
       "bytes 0-3 (0x86008-0x8600B), so it needs 4"},
      {"one.sbin", sbinImage({sbinRecord(0x86008, {1})}),
       "the record at 0x86008 (offset 2) has 1 data byte; the version is read from data "
       "bytes 0-3 (0x86008-0x8600B), so it needs 4"},
      // Lines at a location that are no whole S-record line.
      {"cut.srec", kHeader + "S3090008200003040102\n", "line 2 is cut short"},
      {"cut-last.srec", kHeader + "S309000820000304C7", "line 2 is cut short"},
      {"hex.srec", kHeader + "S30900082000GG040102C7\n",
       "line 2 holds 'G' where a hex digit belongs"},
      {"cr.srec", kHeader + "S30900082000\r3040102C7\n",
       "line 2 holds the byte 0x0D where a hex digit belongs"},
      // In its type or count too, and a count too small for the address.
      {"count.srec", kHeader + "S2G808200003040102C5\n",
       "line 2 holds 'G' where a hex digit belongs"},
      {"count-space.srec", kHeader + "S2 808200003040102C5\n",
       "line 2 holds ' ' where a hex digit belongs"},
      {"type.srec", kHeader + "SG08082000030401020000\n",
       "line 2 holds 'G' where a hex digit belongs"},
      {"type-s3.srec", kHeader + "S\x7f" "0900082000030401020000\n",
       "line 2 holds the byte 0x7F where a hex digit belongs"},
      {"small-count.srec", kHeader + "S200082000F7\n",
       "line 2 has a byte count of 0, too few for its address and checksum"},
      {"small-count-s3.srec", kHeader + "S30400082000F7\n",
       "line 2 has a byte count of 4, too few for its address and checksum"},
      {"eof-in-line.srec", kHeader + "S30900082000\x1a" "0304010202\n",
       "a byte 0x1A at offset " + std::to_string(kHeader.size() + 12) +
           " cuts line 2 short; the 11 bytes after it are not read"},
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
      // The cut ended the reading: it is told before a short record.
      {"short-cut.sbin", sbinImage({sbinRecord(0x86000, filled(8, 0)), sbinHeader(0x1000, 100)}),
       "the record at offset 24 runs past the end of the file"},
      {"eof.srec", kHeader + "\x1a" + srecLine(2, 0x82000, kV1234) + "\n",
       "a byte 0x1A at offset " + std::to_string(kHeader.size()) +
           " ends the text; the 21 bytes after it are not read"},
      {"eof-last.srec", kHeader + "\x1a", kNoLocation},
      // A short record is the likelier cause than the end of the text.
      {"both.srec", at86000_16 + "\x1a" + "x",
       "the record at 0x86000 (line 1) has 16 data bytes; the version is read from data "
       "bytes 16-19 (0x86010-0x86013), so it needs 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageRead read = readExplained(c.name, c.content);
    EXPECT_EQ(read.result, ReadResult::kNoVersion);
    EXPECT_EQ(noVersionReason(read.missed, builtInLocations()), c.reason);
  }
}

// At chosen locations with layouts: a string that its layout refuses, and
// a location that needs more than a record of the file's kind carries.
TEST(MissedVersionTest, NamesWhatALayoutOrARecordKindRefuses) {
  const auto at = [](const char* value, uint32_t offset) {
    return LocationSet{{chosenLocation(0x10000, offset, *layoutNamed(value))}, true};
  };
  const Bytes bell = concat(concat(filled(16, 0xAA), {'v', '1', 0x07, '2', 0}), filled(27, 0));
  const Bytes empty = concat(filled(16, 0xAA), filled(32, 0));
  const std::string ihex16 =
      ihexLine(4, 0, {0, 1}) + "\n" + ihexLine(0, 0, filled(16, 0)) + "\n" + ihexLine(1, 0, {});
  const struct {
    const char* name;
    std::string content;
    LocationSet set;
    std::string reason;
  } cases[] = {
      {"bell.srec", srecLine(2, 0x10000, bell) + "\n", at("str:32", 16),
       "the record at 0x10000 (line 1) holds the byte 0x07 at data byte 18 (0x10012), in the "
       "version string of str:32 at data bytes 16-47: only printable ASCII may come before "
       "its first NUL"},
      {"empty.sbin", sbinImage({sbinRecord(0x10000, empty)}), at("str:32", 16),
       "the record at 0x10000 (offset 2) holds an empty version string: data byte 16 "
       "(0x10010), the first of str:32, is NUL"},
      {"s2.srec", srecLine(2, 0x10000, filled(32, 0)) + "\n", at("2301", 248),
       "the record at 0x10000 (line 1) has 32 data bytes; the version is read from data bytes "
       "248-251 (0x100F8-0x100FB), so it needs 252; an S2 line carries at most 251 data bytes"},
      {"s1.srec", srecLine(1, 0x1000, filled(32, 0)) + "\n",
       LocationSet{{chosenLocation(0x1000, 249)}, true},
       "the record at 0x1000 (line 1) has 32 data bytes; the version is read from data bytes "
       "249-252 (0x10F9-0x10FC), so it needs 253; an S1 line carries at most 252 data bytes"},
      // The limit is named only where no line of any type at the address
      // carries the version: an S1 line at 0xFFFF carries 252 bytes.
      {"s3.srec", srecLine(3, 0xFFFF, filled(32, 0)) + "\n",
       LocationSet{{chosenLocation(0xFFFF, 248)}, true},
       "the record at 0xFFFF (line 1) has 32 data bytes; the version is read from data bytes "
       "248-251 (0x100F7-0x100FA), so it needs 252"},
      {"s3-past.srec", srecLine(3, 0x10000, filled(32, 0)) + "\n", at("2301", 249),
       "the record at 0x10000 (line 1) has 32 data bytes; the version is read from data bytes "
       "249-252 (0x100F9-0x100FC), so it needs 253; an S3 line carries at most 250 data bytes"},
      {"fits.srec", srecLine(2, 0x10000, filled(32, 0)) + "\n", at("2301", 247),
       "the record at 0x10000 (line 1) has 32 data bytes; the version is read from data bytes "
       "247-250 (0x100F7-0x100FA), so it needs 251"},
      {"o.hex", ihex16, at("2301", 252),
       "the record at 0x10000 (line 2) has 16 data bytes; the version is read from data bytes "
       "252-255 (0x100FC-0x100FF), so it needs 256; an Intel HEX record carries at most 255 "
       "data bytes"},
      {"mcuboot.sbin", sbinImage({sbinRecord(0x10000, filled(24, 0))}), at("mcuboot", 20),
       "the record at 0x10000 (offset 2) has 24 data bytes; the version is read from data "
       "bytes 20-27 (0x10014-0x1001B), so it needs 28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.addFile(c.name, c.content);
    const std::string name = c.name;
    const ReadRequest request(Detail::kExplained, c.set);
    const ImageRead read = name.find(".srec") != std::string::npos
                               ? readSrecImage(name, disk, request)
                           : name.find(".hex") != std::string::npos
                               ? readIhexImage(name, disk, request)
                               : readSbinImage(name, disk, request);
    EXPECT_EQ(read.result, ReadResult::kNoVersion);
    EXPECT_EQ(noVersionReason(read.missed, c.set), c.reason);
  }
}

// A record's span is told within the 32 bits of an address.
TEST(MissedVersionTest, SpansEndAt32Bits) {
  MemoryDisk disk;
  disk.addFile("high.sbin", sbinImage({sbinRecord(0xFFFFFFF0, filled(32, 0))}));
  disk.addFile("top.sbin", sbinImage({sbinRecord(0xFFFFFFFE, filled(2, 0))}));
  const LocationSet top{{chosenLocation(0xFFFFFFFF, 0)}, true};
  const LocationSet nearTop{{chosenLocation(0xFFFFFFFE, 0)}, true};
  EXPECT_EQ(noVersionReason(
                readSbinImage("high.sbin", disk, ReadRequest(Detail::kExplained, top)).missed, top),
            "the record at offset 2 spans 0xFFFFFFF0-0xFFFFFFFF and covers 0xFFFFFFFF, but a "
            "version record must start there");
  EXPECT_EQ(noVersionReason(
                readSbinImage("top.sbin", disk, ReadRequest(Detail::kExplained, nearTop)).missed,
                nearTop),
            "the record at 0xFFFFFFFE (offset 2) has 2 data bytes; the version is read from data "
            "bytes 0-3 (0xFFFFFFFE-0xFFFFFFFF and 2 bytes past the end of the 32-bit address "
            "space), which no record can hold");
}

// 32 bytes at 0xFFFFFFF0, the last address's record in each format that
// has records: 5.6.7.8 in the last 4 bytes below 4 GiB, 1.2.3.4 in the
// 4 bytes past them, which no address holds.
TEST(MissedVersionTest, NoRecordHoldsABytePast32BitAddresses) {
  const Bytes top =
      concat(concat(filled(12, 0), {7, 8, 5, 6}), concat({3, 4, 1, 2}, filled(12, 0)));
  ElfBuilder elf(false, false);
  elf.addSection(".v", 0xFFFFFFF0, top);
  const struct {
    const char* what;
    ImageReader reader;
    std::string content;
    std::string at;      // where the record stands
    std::string record;  // the record, as a reason names it
  } formats[] = {
      {"UF2", readUf2Image, uf2Image({{0xFFFFFFF0, top}}), "offset 0",
       "the record at 0xFFFFFFF0 (offset 0)"},
      {"S-record", readSrecImage, srecLine(3, 0xFFFFFFF0, top) + "\n", "line 1",
       "the record at 0xFFFFFFF0 (line 1)"},
      {"Intel HEX", readIhexImage,
       ihexLine(4, 0, {0xFF, 0xFF}) + "\n" + ihexLine(0, 0xFFF0, top) + "\n" + ihexLine(1, 0, {}),
       "line 2", "the record at 0xFFFFFFF0 (line 2)"},
      {".sbin", readSbinImage, sbinImage({sbinRecord(0xFFFFFFF0, top)}), "offset 2",
       "the record at 0xFFFFFFF0 (offset 2)"},
      {"TI-TXT", readTiTxtImage, tiTxtImage({{0xFFFFFFF0, top}}), "line 1",
       "the record at 0xFFFFFFF0 (line 1)"},
      {"DfuSe", readDfuseImage, dfuseImage({{0, "Internal Flash", {{0xFFFFFFF0, top}}}}),
       "offset 285", "the record at 0xFFFFFFF0 (offset 285)"},
      {"ELF", readElfImage, elf.build(), "offset 512",
       "the section .v at 0xFFFFFFF0 (offset 512)"},
  };
  const std::string past = "past the end of the 32-bit address space";
  const std::string none = "none: read by address, no version field gives a version: ";
  const struct {
    const char* what;
    uint32_t offset;  // at the location 0xFFFFFFF0
    bool byAddress;
    std::string outcome;  // "@": where the record stands; "R": the record
  } cases[] = {
      {"a field that ends at 0xFFFFFFFF", 12, false, "5.6.7.8 at @"},
      {"the same by address", 12, true, "5.6.7.8 at @"},
      {"a field that runs past it", 14, false,
       "none: R has 32 data bytes; the version is read from data bytes 14-17 (0xFFFFFFFE-"
       "0xFFFFFFFF and 2 bytes " + past + "), which no record can hold"},
      {"the same by address", 14, true,
       none + "the version field at 0xFFFFFFFE-0xFFFFFFFF runs 2 bytes " + past},
      {"a field past it", 16, false,
       "none: R has 32 data bytes; the version is read from data bytes 16-19 (" + past +
           "), which no record can hold"},
      {"the same by address", 16, true,
       none + "the version field at 0xFFFFFFF0+16 lies " + past},
  };
  for (const auto& f : formats) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.what) + ", " + c.what);
      ReadRequest request(Detail::kVersion,
                          LocationSet{{chosenLocation(0xFFFFFFF0, c.offset)}, true});
      request.byAddress = c.byAddress;
      std::string expected = c.outcome;
      const size_t at = expected.find('@'), record = expected.find(" R ");
      if (at != std::string::npos) expected.replace(at, 1, f.at);
      if (record != std::string::npos) expected.replace(record + 1, 1, f.record);
      EXPECT_EQ(readOutcome(f.reader, f.content, request), expected);
    }
  }
  // A raw image at 0xFFFFFFF0 is read by address alone.
  ReadRequest request(Detail::kVersion, LocationSet{{chosenLocation(0xFFFFFFF0, 16)}, true});
  request.base = 0xFFFFFFF0;
  EXPECT_EQ(readOutcome(readBinImage, std::string(top.begin(), top.end()), request),
            none + "the version field at 0xFFFFFFF0+16 lies " + past +
                "; the file's bytes stand at 0xFFFFFFF0-0xFFFFFFFF (--base sets where)");
  // Longer Intel HEX records would not hold it either: no hint for them.
  const ReadRequest at8(Detail::kVersion, LocationSet{{chosenLocation(0xFFFFFFF8, 8)}, true});
  EXPECT_EQ(readOutcome(readIhexImage,
                        ihexLine(4, 0, {0xFF, 0xFF}) + "\n" + ihexLine(0, 0xFFF8, filled(16, 0)),
                        at8),
            "none: the record at 0xFFFFFFF8 (line 2) has 16 data bytes; the version is read from "
            "data bytes 8-11 (" + past + "), which no record can hold");
}

TEST(MissedVersionTest, ListsTheFirstChecksumFailuresAndCountsTheRest) {
  std::string content;
  for (int i = 0; i < 10; ++i) content += badChecksum(srecLine(2, 0x82000, kV1234)) + "\n";
  EXPECT_EQ(noVersionReason(readExplained("many.srec", content).missed, builtInLocations()),
            "10 lines at version locations fail their checksum "
            "(lines 1, 2, 3, 4, 5, 6, 7, 8, ...)");
}

TEST(MissedVersionTest, PlacesTheDecidingRecord) {
  const std::string lines = kHeader + "\r\n" + srecLine(2, 0x1000, filled(16, 0)) + "\r\n";
  const struct {
    const char* name;
    std::string content;
    uint32_t address;
    std::string position;
  } cases[] = {
      {"a.srec", lines + srecLine(2, 0x82000, kV1234) + "\n", 0x82000, "line 4"},
      {"long.srec", std::string(100000, 'x') + "\n" + srecLine(3, 0x86008, kV1234), 0x86008,
       "line 2"},
      {"a.sbin", sbinImage({sbinRecord(0x1000, filled(9, 1)), sbinRecord(0x3D8010, kV1234)}),
       0x3D8010, "offset 25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageRead read = readExplained(c.name, c.content);
    ASSERT_EQ(read.result, ReadResult::kVersion);
    EXPECT_EQ(read.version.versionText(), "1.2.3.4");
    EXPECT_EQ(read.address, c.address);
    ASSERT_TRUE(read.position.has_value());
    EXPECT_EQ(placeText(*read.position), c.position);
  }
}

// The one reading of an S-record file finds the near misses that decoding
// every line of it finds, at any block size.
TEST(MissedVersionTest, AgreesWithDecodingEveryLine) {
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    std::string image;
    for (int part = 1 + random() % 3; part > 0; --part) image += randomSrecImage(random);
    if (referenceSrecVersionLine(image).version != "none") continue;
    MemoryDisk disk;
    disk.addFile("f", image);
    const size_t blockSize = 1 + random() % 100;
    const ImageRead read = findSrecVersionLine(*disk.openForRead("f"), "f", Detail::kExplained,
                                               fastestCandidateScanner(), blockSize);
    ASSERT_EQ(read.result, ReadResult::kNoVersion);
    ASSERT_EQ(noVersionReason(read.missed, builtInLocations()), referenceSrecReason(image))
        << "block " << blockSize << ":\n" << image;
  }
}

}  // namespace
