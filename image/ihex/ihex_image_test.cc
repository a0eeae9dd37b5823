#include "image/ihex/ihex_image.h"

#include <gtest/gtest.h>

#include "read/work_pool.h"

#include <cctype>
#include <random>
#include <string>

#include "platform/memory_disk.h"
#include "testing/changing_files.h"
#include "testing/image_builder.h"
#include "testing/reference_readers.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};

// A line and its line feed.
std::string ln(const std::string& line) { return line + "\n"; }

// The base records.
std::string linear(uint16_t high) { return ln(ihexLine(4, 0, {uint8_t(high >> 8), uint8_t(high)})); }
std::string segment(uint16_t value) {
  return ln(ihexLine(2, 0, {uint8_t(value >> 8), uint8_t(value)}));
}
const std::string kEnd = ln(":00000001FF");

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Filler data records at `offset` on, 16 bytes each.
std::string filler(int count, uint16_t offset) {
  std::string text;
  for (int i = 0; i < count; ++i) text += ln(ihexLine(0, uint16_t(offset + 16 * i), filled(16, 0x5A)));
  return text;
}

// The version text of `content` ("none" without one) and, explained, the
// version's line; every scan, both details and several block sizes agree.
std::string versionOf(const std::string& content, uint64_t* line = nullptr) {
  MemoryDisk disk;
  disk.addFile("f.hex", content);
  std::string found;
  for (const IhexScanner& scanner : availableIhexScanners()) {
    for (size_t blockSize : {7, 64, 4096}) {
      for (auto [detail, threads] : {std::pair{Detail::kVersion, 0u}, {Detail::kExplained, 0u},
                                     {Detail::kVersion, 2u}, {Detail::kExplained, 2u}}) {
        SCOPED_TRACE(std::string(scanner.name) + " block " + std::to_string(blockSize) + ", " +
                     std::to_string(threads) + " read threads");
        auto file = disk.openForRead("f.hex");
        WorkPool pool(threads + 1);
        const ImageRead read = findIhexVersionRecord(
            *file, "f.hex", ReadRequest(detail, builtInLocations(), &pool, 0), scanner, blockSize);
        const std::string text = read.version.valid ? read.version.versionText() : "none";
        if (found.empty()) found = text;
        EXPECT_EQ(text, found);
        if (detail == Detail::kExplained && read.version.valid && line) *line = read.position->value;
      }
    }
  }
  return found;
}

TEST(ReadIhexImageTest, FollowsTheBaseToTheFirstRecordAtALocation) {
  const struct {
    const char* what;
    std::string content;
    const char* version;
  } cases[] = {
      {"objcopy: a segment base below 1 MiB",
       ln(":0200000280007C") + ln(ihexLine(0, 0x6008, kV1234)) + ln(":040000038000600019") + kEnd,
       "1.2.3.4"},
      {"srec_cat: a linear base", linear(0x3D) + ln(ihexLine(0, 0x8010, kV1234)) + kEnd,
       "1.2.3.4"},
      {"no base: below 64 KiB", ln(ihexLine(0, 0x2000, kV1234)), "none"},
      {"a base that is no multiple of 64 KiB", filler(3, 0) + segment(0x8600) + filler(2, 0x100) +
           ln(ihexLine(0, 0x0008, kV1234)) + kEnd,
       "1.2.3.4"},
      {"back to a linear base after it", segment(0x8601) + filler(2, 0) + linear(0x10) +
           filler(2, 0x7000) + ln(ihexLine(0, 0x8010, kV1234)),
       "1.2.3.4"},
      {"the location's low bits under another base", linear(0x9) + ln(ihexLine(0, 0x2000, kV1234)),
       "none"},
      {"0x86000 needs 20 data bytes", linear(8) + ln(ihexLine(0, 0x6000, filled(16, 0))) + kEnd,
       "none"},
      {"0x86000 with 20", linear(8) + ln(ihexLine(0, 0x6000, concat(filled(16, 0), kV1234))),
       "1.2.3.4"},
      {"nothing after the end record is read", linear(8) + kEnd + ln(ihexLine(0, 0x2000, kV1234)),
       "none"},
      {"start addresses and unknown types are passed over",
       linear(8) + ln(ihexLine(5, 0x2000, kV1234)) + ln(ihexLine(3, 0x2000, kV1234)) +
           ln(ihexLine(6, 0x2000, kV1234)) + ln(ihexLine(0, 0x2000, {7, 8, 5, 6})),
       "5.6.7.8"},
      {"a base record of another length is passed over",
       linear(8) + ln(ihexLine(4, 0, {0, 9, 0})) + ln(ihexLine(0, 0x2000, kV1234)), "1.2.3.4"},
      {"lower case, CR LF, blanks after the checksum",
       lowerCase(ihexLine(4, 0, {0, 8})) + "\r\n" + lowerCase(ihexLine(0, 0x2000, kV1234)) +
           "  \r\n",
       "1.2.3.4"},
      {"a damaged line, then a good one", linear(8) + ln(":04200000030401026E") +
           ln(":042000000304010") + ln(":04200000GG0401026F") + ln(ihexLine(0, 0x2000, {9, 9, 9, 9})),
       "9.9.9.9"},
      {"a 0x1A ends the text", linear(8) + "\x1a" + ln(ihexLine(0, 0x2000, kV1234)), "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(versionOf(c.content), c.version);
    EXPECT_EQ(referenceIhexVersionLine(c.content).version, c.version);
  }
}

// Explained, the near misses of a file without a version, the most telling first.
TEST(ReadIhexImageTest, TellsWhyThereIsNoVersion) {
  const struct {
    std::string content;
    const char* reason;
  } cases[] = {
      {linear(8) + ln(ihexLine(0, 0x6000, filled(16, 0))),
       "the record at 0x86000 (line 2) has 16 data bytes; the version is read from data bytes "
       "16-19 (0x86010-0x86013), so it needs 20; objcopy writes Intel HEX records of 16 data "
       "bytes: --by-address reads the version across records, or srec_cat -intel "
       "-Output_Block_Size 32 writes records long enough"},
      {linear(8) + ln(":042000000304010"), "line 2 is cut short"},
      {linear(8) + ln(":04200000030401026E"),
       "1 line at a version location fails its checksum (line 2)"},
      {"S00600004844521B\n", "not Intel HEX text: no line starts with ':'"},
      {"\x1a" + linear(8) + ln(ihexLine(0, 0x2000, kV1234)),
       "a byte 0x1A at offset 0 ends the text before any line starts with ':'; the 36 bytes "
       "after it are not read"},
      {"", "the file is empty"},
      {linear(8) + ln(ihexLine(0, 0x1FF0, filled(32, 0))),
       "the record at line 2 spans 0x81FF0-0x8200F and covers 0x82000, but a version record "
       "must start there"},
      // A record of 255 bytes covers a location from as far as 254 below it.
      {linear(8) + ln(ihexLine(0, 0x1F02, filled(255, 0))),
       "the record at line 2 spans 0x81F02-0x82000 and covers 0x82000, but a version record "
       "must start there"},
      // Its count decides: one byte fewer stops short of the location.
      {linear(8) + ln(ihexLine(0, 0x1FEF, filled(17, 0))) + ln(ihexLine(0, 0x1FF0, filled(17, 0))),
       "the record at line 3 spans 0x81FF0-0x82000 and covers 0x82000, but a version record "
       "must start there"},
  };
  for (const auto& c : cases) {
    MemoryDisk disk;
    disk.addFile("f.hex", c.content);
    const ImageRead read = readIhexImage("f.hex", disk, Detail::kExplained);
    ASSERT_EQ(read.result, ReadResult::kNoVersion) << c.content;
    EXPECT_EQ(noVersionReason(read.missed, builtInLocations()), c.reason);
  }
}

// A record of objcopy's 16 bytes too short for a version is told how to
// read it: by address, or with records of a block size that holds it.
TEST(ReadIhexImageTest, HintsABlockSizeThatHoldsTheVersion) {
  const struct {
    uint32_t offset;
    const char* blockSize;
  } cases[] = {{28, "32"}, {44, "64"}, {60, "64"}, {124, "128"}, {196, "255"}};
  for (const auto& c : cases) {
    const LocationSet chosen{{chosenLocation(0x10000, c.offset)}, true};
    MemoryDisk disk;
    disk.addFile("f.hex", linear(1) + ln(ihexLine(0, 0, filled(16, 0))));
    WorkPool pool(1);
    const ImageRead read =
        findIhexVersionRecord(*disk.openForRead("f.hex"), "f.hex",
                              ReadRequest(Detail::kExplained, chosen, &pool, 0),
                              fastestIhexScanner(), 4096);
    const std::string reason = noVersionReason(read.missed, chosen);
    EXPECT_NE(reason.find("--by-address reads the version across records, or srec_cat -intel "
                          "-Output_Block_Size " + std::string(c.blockSize) +
                          " writes records long enough"),
              std::string::npos)
        << reason;
  }
}

// Explained, the one reading notes what decoding every line notes, with
// read threads and without, at any block size: the lines that the threads'
// looks drop could change no note.
TEST(ReadIhexImageTest, ExplainsAsDecodingEveryLineDoes) {
  std::mt19937 random(41);
  for (int round = 0; round < 1500; ++round) {
    const std::string image = randomIhexImage(random);
    const std::string expected = referenceIhexReason(image);
    MemoryDisk disk;
    disk.addFile("f", image);
    for (unsigned threads : {0u, 2u}) {
      WorkPool pool(threads + 1);
      const size_t blockSize = 1 + random() % 256;
      const ImageRead read =
          findIhexVersionRecord(*disk.openForRead("f"), "f",
                                ReadRequest(Detail::kExplained, builtInLocations(), &pool, 0),
                                fastestIhexScanner(), blockSize);
      const std::string reason = read.result == ReadResult::kVersion
                                     ? "version"
                                     : noVersionReason(read.missed, builtInLocations());
      ASSERT_EQ(reason, expected) << threads << " read threads, block " << blockSize << ":\n"
                                  << image;
    }
  }
}

// A version record across two blocks whose read again finds the file cut,
// or fails, ends the reading there, though a later record that the second
// block holds carries a version: a cut within the line, where it lacks its
// line feed, or at its start.
TEST(ReadIhexImageTest, EndsAtAReadAgainThatFindsTheFileCut) {
  const size_t block = 4096, lineAt = block - 12;
  const std::string version = ln(ihexLine(0, 0x2000, kV1234));
  std::string image = linear(8);
  image += std::string(lineAt - image.size() - 1, 'F') + "\n" + version + linear(0x10) +
           ln(ihexLine(0, 0x8010, {7, 7, 7, 7})) + filler(3, 0) + kEnd;
  const struct {
    uint64_t cutTo;
    ReadResult result;
  } cases[] = {
      {lineAt + 5, ReadResult::kShrank},
      {lineAt + version.size() - 1, ReadResult::kShrank},
      {lineAt, ReadResult::kShrank},
      {CuttingFile::kFails, ReadResult::kUnableToRead},
  };
  for (const auto& c : cases) {
    for (unsigned threads : {0u, 2u}) {
      for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
        SCOPED_TRACE(std::to_string(c.cutTo) + ", " + std::to_string(threads) + " read threads");
        CuttingFile file(image, lineAt, c.cutTo);
        WorkPool pool(threads + 1);
        const ImageRead read = findIhexVersionRecord(
            file, "f", ReadRequest(detail, builtInLocations(), &pool, 0), fastestIhexScanner(),
            block);
        EXPECT_TRUE(file.struck());
        EXPECT_EQ(read.result, c.result) << read.version.versionText();
      }
    }
  }
}

// The one reading finds the record and line that decoding every line
// finds, at the built-in locations and at chosen ones.
TEST(ReadIhexImageTest, AgreesWithDecodingEveryLine) {
  const LocationSet chosen{{chosenLocation(0x1234, 4), chosenLocation(0x86010, 0)}, true};
  std::mt19937 random(31);
  for (int round = 0; round < 2000; ++round) {
    std::string image;
    for (int i = 0, lines = int(random() % 12); i < lines; ++i) {
      const uint32_t target = random() % 2 ? 0x86010 : versionLocations[random() % 6].targetAddress;
      switch (random() % 6) {
        case 0: image += linear(uint16_t(target >> 16)); break;
        case 1: image += segment(uint16_t(target >> 4) - uint16_t(random() % 3)); break;
        case 2: image += kEnd; break;
        default: {
          std::string line = ihexLine(0, uint16_t(target + random() % 3 * 16 - 16),
                                      filled(4 + random() % 20, uint8_t(random())));
          if (random() % 6 == 0) line[random() % line.size()] = "0G:\x1a"[random() % 4];
          image += ln(line);
        }
      }
    }
    for (const LocationSet* set : {&builtInLocations(), &chosen}) {
      MemoryDisk disk;
      disk.addFile("f", image);
      const ReferenceVersionLine expected = referenceIhexVersionLine(image, *set);
      for (const IhexScanner& scanner : availableIhexScanners()) {
        for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
          WorkPool pool(random() % 3 + 1);
          const ImageRead read = findIhexVersionRecord(*disk.openForRead("f"), "f",
                                                       ReadRequest(detail, *set, &pool, 0),
                                                       scanner, 1 + random() % 64);
          ASSERT_EQ(read.version.valid ? read.version.versionText() : "none", expected.version)
              << scanner.name << ":\n" << image;
          if (read.version.valid && detail == Detail::kExplained) {
            ASSERT_EQ(read.position->value, expected.line) << image;
          }
        }
      }
    }
  }
}

}  // namespace
