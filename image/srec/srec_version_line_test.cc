#include "image/srec/srec_version_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "image/srec/srec_candidates.h"
#include "platform/memory_disk.h"
#include "read/work_pool.h"
#include "testing/changing_files.h"
#include "testing/image_builder.h"
#include "testing/reference_readers.h"

namespace {

const char kHeader[] = "S00600004844521B\n";
const char kVersion[] = "S20808200003040102C5\n";  // 1.2.3.4 at 0x82000

// A file that shrinks to `shrinkTo` bytes after its first `reads` reads,
// and remembers how much of it a reading was given.
class ShrinkingFile : public File {
 public:
  ShrinkingFile(std::string content, int reads, size_t shrinkTo)
      : original_(content), content_(std::move(content)), reads_(reads),
        shrinkTo_(shrinkTo) {}

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    if (reads_-- == 0) content_.resize(std::min(content_.size(), shrinkTo_));
    if (offset >= content_.size()) return 0;
    const size_t n = std::min<uint64_t>(size, content_.size() - offset);
    std::memcpy(buffer, content_.data() + offset, n);
    given_ = std::max<uint64_t>(given_, offset + n);
    return static_cast<int64_t>(n);
  }
  uint64_t size() const override { return original_.size(); }

  // The part of the file that the reading was given.
  std::string given() const { return original_.substr(0, given_); }

 private:
  const std::string original_;
  std::string content_;
  int reads_;
  size_t shrinkTo_;
  uint64_t given_ = 0;
};

std::string describe(const std::string& version, uint32_t address, uint64_t line) {
  if (version == "none") return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%X", address);
  return version + " at 0x" + text + " on line " + std::to_string(line);
}

std::string describe(const ReferenceVersionLine& line) {
  return describe(line.version, line.address, line.line);
}

// What a reading of `file` with `detail` finds with the scans of `scanner`;
// for the version alone, which has no line number, `line` stands in.
std::string findWith(File& file, Detail detail, const CandidateScanner& scanner,
                     size_t blockSize, uint64_t line, unsigned threads = 0) {
  WorkPool pool(threads + 1);
  const ImageRead read = findSrecVersionLine(
      file, "f", ReadRequest(detail, builtInLocations(), &pool, 0), scanner, blockSize);
  EXPECT_NE(read.result, ReadResult::kUnableToRead);
  if (read.result != ReadResult::kVersion) return "none";
  EXPECT_EQ(read.version.fileName, "f");
  EXPECT_EQ(read.position.has_value(), detail == Detail::kExplained);
  if (read.position) {
    EXPECT_EQ(read.position->unit, RecordPosition::Unit::kLine);
    line = read.position->value;
  }
  return describe(read.version.versionText(), read.address, line);
}

// What every reading of `content` finds, or the first that finds something
// else than the reference, named.
std::string findWith(const std::string& content, const CandidateScanner& scanner,
                     size_t blockSize, unsigned threads = 0) {
  MemoryDisk disk;
  disk.addFile("f", content);
  const ReferenceVersionLine reference = referenceSrecVersionLine(content);
  const std::string fast = findWith(*disk.openForRead("f"), Detail::kVersion, scanner, blockSize,
                                    reference.line, threads);
  const std::string explained = findWith(*disk.openForRead("f"), Detail::kExplained, scanner,
                                         blockSize, 0, threads);
  return fast == explained ? fast : "fast: " + fast + ", explained: " + explained;
}

constexpr size_t kBlockSizes[] = {1, 2, 3, 7, 16, 64, 65, 100, 1000,
                                  TextReader::kDefaultBlockSize};

TEST(FindSrecVersionLineTest, FindsTheFirstVersionLineWithEveryScan) {
  const std::string at86000_19 =
      "S2170860000000000000000000000000000000000003040178\n";
  const struct {
    const char* what;
    std::string content;
    const char* found;
  } cases[] = {
      {"first line", kVersion, "1.2.3.4 at 0x82000 on line 1"},
      {"after a header", std::string(kHeader) + kVersion,
       "1.2.3.4 at 0x82000 on line 2"},
      {"carriage returns", "S00600004844521B\r\nS20808200003040102C5\r\n",
       "1.2.3.4 at 0x82000 on line 2"},
      {"no final line feed, a carriage return", "S20808200003040102C5\r",
       "1.2.3.4 at 0x82000 on line 1"},
      {"lower case", "s9030000fc\nS20808200003040102c5\n",
       "1.2.3.4 at 0x82000 on line 2"},
      {"four address bytes", "S3090008200003040102C4\n", "1.2.3.4 at 0x82000 on line 1"},
      {"end lines",
       srecLine(7, 0x3DC010, {9, 9, 9, 9}) + "\n" + srecLine(8, 0x108010, {5, 6, 7, 8}),
       "9.9.9.9 at 0x3DC010 on line 1"},
      {"0x1A in the low digits", "S2080820\x1a" "0003040102C5\n" + std::string(kVersion), "none"},
      {"0x1A before the version", std::string(kHeader) + "\x1a" + kVersion, "none"},
      {"0x1A after the version", std::string("S20808200003040102C5\x1a\n"),
       "1.2.3.4 at 0x82000 on line 1"},
      {"a long line first", std::string(5000, 'S') + "\n" + kVersion,
       "1.2.3.4 at 0x82000 on line 2"},
      {"a long line at a location",
       srecLine(2, 0x82000, filled(251, 0)) + std::string(100000, 'F') + "\n" + kVersion,
       "0.0.0.0 at 0x82000 on line 1"},
      {"low digits in the data",
       srecLine(2, 0x400000, {0x82, 0x00, 0x08, 0x20, 0x00, 0x60, 0x08}) + "\n" +
           srecLine(3, 0x400000, {0x20, 0x00, 0x60, 0x00, 0x08, 0x20, 0x00}) + "\n" + kVersion,
       "1.2.3.4 at 0x82000 on line 3"},
      {"short lines", "S\nS2\n2000\nS208082\nS20808200\n82000\nS3\n" + std::string(kVersion),
       "1.2.3.4 at 0x82000 on line 8"},
      {"low digits of a location, another address",
       srecLine(2, 0x182000, {1, 1, 1, 1}) + "\n" + srecLine(3, 0x01086008, {1, 1, 1, 1}) +
           "\n" + srecLine(1, 0x2000, {1, 1, 1, 1}) + "\n" + "SX0808200003040102C5\n",
       "none"},
      {"too short at 0x86000, then a version",
       at86000_19 + srecLine(2, 0x108010, {5, 6, 7, 8}) + "\n",
       "7.8.5.6 at 0x108010 on line 2"},
      {"bad checksum, then a version", "S20808200003040102C4\nS208108010050607083D\n",
       "7.8.5.6 at 0x108010 on line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(describe(referenceSrecVersionLine(c.content)), c.found);
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      for (size_t blockSize : kBlockSizes) {
        for (unsigned threads : {0, 2}) {
          EXPECT_EQ(findWith(c.content, scanner, blockSize, threads), c.found)
              << scanner.name << ", block " << blockSize << ", " << threads << " read threads";
        }
      }
    }
  }
}

// The version line placed so that every part of it in turn, CR and LF
// among them, stands across the boundary of the first full-size block.
TEST(FindSrecVersionLineTest, FindsALineAcrossABlockBoundary) {
  const size_t block = TextReader::kDefaultBlockSize;
  const std::string line = "S20808200003040102C5\r\n";
  for (size_t before = 1; before <= line.size(); ++before) {
    const size_t start = block - before;
    std::string content = std::string(start - 1, 'F') + "\n" + line;
    const std::string found = describe(referenceSrecVersionLine(content));
    ASSERT_EQ(found, "1.2.3.4 at 0x82000 on line 2");
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      EXPECT_EQ(findWith(content, scanner, block), found) << scanner.name << ", " << before;
    }
  }
}

// The deciding line of an image of many blocks and batches gets its number
// with every scan, some of the lines before it just below a location.
TEST(FindSrecVersionLineTest, NumbersTheDecidingLineOfALargeImage) {
  std::string image;
  for (uint32_t i = 0; i < 60000; ++i) {
    image += srecLine(i % 3 ? 3 : 2, (i % 7 ? 0x400000 : 0x81F10) + 16 * (i % 9), filled(16, 1));
    image += i % 5 ? "\n" : "\r\n";
  }
  image += std::string(kVersion);
  ASSERT_EQ(describe(referenceSrecVersionLine(image)), "1.2.3.4 at 0x82000 on line 60001");
  for (const CandidateScanner& scanner : availableCandidateScanners()) {
    for (size_t blockSize : {size_t{4096}, size_t{65536}, TextReader::kDefaultBlockSize}) {
      for (unsigned threads : {0, 3}) {
        EXPECT_EQ(findWith(image, scanner, blockSize, threads), "1.2.3.4 at 0x82000 on line 60001")
            << scanner.name << ", block " << blockSize << ", " << threads << " read threads";
      }
    }
  }
}

TEST(FindSrecVersionLineTest, AgreesWithDecodingEveryLineWithEveryScan) {
  const std::vector<CandidateScanner> scanners = availableCandidateScanners();
  std::mt19937 random(13);
  for (int round = 0; round < 3000; ++round) {
    std::string image;
    for (int part = 1 + random() % 3; part > 0; --part) image += randomSrecImage(random);
    const std::string reference = describe(referenceSrecVersionLine(image));
    const size_t blockSize = kBlockSizes[random() % std::size(kBlockSizes)];
    // Threads hand tiny blocks back and forth slowly; the table above reads
    // those ahead.
    const unsigned threads = blockSize >= 64 ? random() % 3 : 0;
    for (const CandidateScanner& scanner : scanners) {
      ASSERT_EQ(findWith(image, scanner, blockSize, threads), reference)
          << scanner.name << ", block " << blockSize << ", " << threads << " read threads:\n"
          << image;
    }
  }
}

// Read by address, a line that starts below a field, as far as its count
// lets it, fills the field before a later line at the field: lines whose
// address differs from the field's at each digit place, of each address
// width, with every scan.
TEST(FindSrecVersionLineTest, ByAddressALineFromBelowFillsTheField) {
  const struct {
    uint32_t field;
    int type;
    size_t dataBytes;  // of the line from below, the field its last four
  } cases[] = {
      {0x82002, 2, 20},       {0x10002, 1, 20},       {0x110002, 2, 20},
      {0x200002, 2, 20},      {0x1000002, 2, 20},     {0xABCDEF, 2, 251},
      {0x3D8010, 3, 250},     {0x40000000, 3, 250},   {0x100F7, 1, 252},
  };
  for (const auto& c : cases) {
    const uint32_t lineAt = c.field + 4 - static_cast<uint32_t>(c.dataBytes);
    const std::string image =
        std::string(kHeader) +
        srecLine(c.type, lineAt, concat(filled(c.dataBytes - 4, 0xEE), {3, 4, 1, 2})) + "\n" +
        srecLine(3, c.field, {9, 9, 9, 9}) + "\n";
    MemoryDisk disk;
    disk.addFile("f", image);
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
        for (size_t blockSize : {size_t{16}, TextReader::kDefaultBlockSize}) {
          ReadRequest request(detail, LocationSet{{chosenLocation(c.field, 0)}, true});
          request.byAddress = true;
          const ImageRead read =
              findSrecVersionLine(*disk.openForRead("f"), "f", request, scanner, blockSize);
          EXPECT_EQ(read.version.versionText(), "1.2.3.4")
              << std::hex << c.field << " " << scanner.name << " block " << blockSize;
        }
      }
    }
  }
}

// Read ahead on threads, a read that fails gives what it gives when the
// blocks are read one after the other: a version line just before a block
// boundary, or running across it, with the failure at or after it.
TEST(FindSrecVersionLineTest, ReadAheadMeetsAFailedReadAsOneThreadDoes) {
  const size_t block = 4096;
  for (size_t lineAt : {block - 60, block - 30, block - 10, block - 1, block + 5}) {
    std::string image;
    while (image.size() + 18 < lineAt) image += kHeader;
    image += std::string(lineAt - image.size() - 1, 'x') + "\n" + kVersion;
    while (image.size() < 3 * block) image += kHeader;
    for (uint64_t failAt : {block, block + 10, block + 100, block + 600, 2 * block, 2 * block + 10}) {
      MemoryDisk disk;
      disk.addFailingFile("f", image, failAt);
      for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
        std::string found[2];
        for (unsigned threads : {0, 3}) {
          WorkPool pool(threads + 1);
          const ImageRead read =
              findSrecVersionLine(*disk.openForRead("f"), "f",
                                  ReadRequest(detail, builtInLocations(), &pool, 0),
                                  fastestCandidateScanner(), block);
          found[threads > 0] = std::to_string(static_cast<int>(read.result)) + " " +
                               (read.version.valid ? read.version.versionText() : "-");
        }
        EXPECT_EQ(found[1], found[0]) << "line at " << lineAt << ", failing at " << failAt;
      }
    }
  }
}

// A file that shrinks while it is read ends where the reading found it
// ending: the result is that of the part it was given.
// A version line across two reads, its bytes swapped in pairs by a writer
// between them (the checksum stays), gives one version that one read saw,
// never half of each.
TEST(FindSrecVersionLineTest, TakesAVersionLineThatOneReadSawWhole) {
  const std::string first = std::string(kHeader) + "S20808200001020304C5\n";
  const std::string second = std::string(kHeader) + "S20808200002010403C5\n";
  const std::set<std::string> written = {"3.4.1.2", "4.3.2.1"};
  for (size_t blockSize = 1; blockSize < first.size(); ++blockSize) {
    for (unsigned threads : {0u, 2u}) {
      for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
        FlippingFile file(first, second);
        WorkPool pool(threads + 1);
        const ImageRead read = findSrecVersionLine(
            file, "f", ReadRequest(detail, builtInLocations(), &pool, 0),
            fastestCandidateScanner(), blockSize);
        if (read.version.valid) {
          EXPECT_EQ(written.count(read.version.versionText()), 1u)
              << read.version.versionText() << ", block " << blockSize;
        }
      }
    }
  }
}

// A version line across two blocks whose read again finds the file cut, or
// fails, ends the reading there, though a later line that the second block
// holds carries a version: a cut within the line, where it lacks its line
// feed, or at its start.
TEST(FindSrecVersionLineTest, EndsAtAReadAgainThatFindsTheFileCut) {
  const size_t block = 4096, lineAt = block - 12;
  const std::string image = std::string(lineAt - 1, 'F') + "\n" + kVersion +
                            srecLine(2, 0x108010, {7, 7, 7, 7}) + "\n" + kHeader + kHeader +
                            kHeader + kHeader;
  const struct {
    uint64_t cutTo;
    ReadResult result;
  } cases[] = {
      {lineAt + 5, ReadResult::kShrank},
      {lineAt + 20, ReadResult::kShrank},
      {lineAt, ReadResult::kShrank},
      {CuttingFile::kFails, ReadResult::kUnableToRead},
  };
  for (const auto& c : cases) {
    for (unsigned threads : {0u, 2u}) {
      for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
        SCOPED_TRACE(std::to_string(c.cutTo) + ", " + std::to_string(threads) + " read threads");
        CuttingFile file(image, lineAt, c.cutTo);
        WorkPool pool(threads + 1);
        const ImageRead read =
            findSrecVersionLine(file, "f", ReadRequest(detail, builtInLocations(), &pool, 0),
                                fastestCandidateScanner(), block);
        EXPECT_TRUE(file.struck());
        EXPECT_EQ(read.result, c.result) << read.version.versionText();
      }
    }
  }
}

TEST(FindSrecVersionLineTest, EndsEarlyInAFileThatShrinks) {
  const std::vector<CandidateScanner> scanners = availableCandidateScanners();
  std::mt19937 random(17);
  for (int round = 0; round < 1000; ++round) {
    std::string image;
    for (int part = 1 + random() % 4; part > 0; --part) image += randomSrecImage(random);
    const size_t blockSize = 1 + random() % 64;
    const int reads = static_cast<int>(random() % 8);
    const size_t shrinkTo = random() % (image.size() + 1);
    for (const CandidateScanner& scanner : scanners) {
      ShrinkingFile file(image, reads, shrinkTo);
      const std::string found = findWith(file, Detail::kVersion, scanner, blockSize, 0);
      const ReferenceVersionLine given = referenceSrecVersionLine(file.given());
      ASSERT_EQ(found, describe(given.version, given.address, 0))
          << scanner.name << ", block " << blockSize << ", " << reads << " reads, then "
          << shrinkTo << " bytes of:\n" << image;
    }
    ShrinkingFile file(image, reads, shrinkTo);
    const std::string found =
        findWith(file, Detail::kExplained, fastestCandidateScanner(), blockSize, 0);
    ASSERT_EQ(found, describe(referenceSrecVersionLine(file.given())))
        << "explained, block " << blockSize << ", " << reads << " reads, then " << shrinkTo
        << " bytes of:\n" << image;
  }
}

}  // namespace
