#include "image/titxt/ti_txt_image.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/memory_disk.h"
#include "testing/changing_files.h"
#include "testing/container_builder.h"
#include "testing/container_references.h"
#include "testing/read_outcome.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};

TEST(ReadTiTxtImageTest, TakesEachSectionAsARecordAtItsAddressLine) {
  const TiTxtSection code{0x80000, filled(40, 0xAA)};
  const struct {
    const char* what;
    std::string content;
    std::string outcome;
  } cases[] = {
      {"as srec_cat writes it", tiTxtImage({code, {0x82000, kV1234}}), "1.2.3.4 at line 5"},
      {"0x86000, the version on its second line",
       tiTxtImage({{0x86000, concat(filled(16, 0x55), kV1234)}}), "1.2.3.4 at line 1"},
      {"the first in file order", tiTxtImage({{0x3DC010, {9, 0, 1, 0}}, {0x82000, kV1234}}),
       "1.0.9.0 at line 1"},
      {"lower case, tabs, carriage returns and empty lines",
       "\r\n@82000 \r\n03\t04 01 02\r\n\r\nq\r\n", "1.2.3.4 at line 2"},
      {"without q", "@082000\n03 04 01 02", "1.2.3.4 at line 1"},
      {"anything after q", "@082000\n03 04 01 02\nq\n\x01garbage", "1.2.3.4 at line 1"},
      {"a section ends at q", "@082000\n03 04\nq\n01 02\n",
       "none: the record at 0x82000 (line 1) has 2 data bytes; the version is read from data "
       "bytes 0-3 (0x82000-0x82003), so it needs 4"},
      {"a fault after the version's bytes", "@082000\n03 04 01 02\nxyz\n", "1.2.3.4 at line 1"},
      {"an empty file", "", "none: the file is empty"},
      {"a section that covers a location", tiTxtImage({{0x81FF0, filled(40, 0xAA)}}),
       "none: the record at line 1 spans 0x81FF0-0x82017 and covers 0x82000, but a version "
       "record must start there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readOutcome(readTiTxtImage, c.content), c.outcome);
  }
}

TEST(ReadTiTxtImageTest, NamesTheLineThatIsNoTiTxtLine) {
  const struct {
    std::string content;
    std::string reason;
  } cases[] = {
      {"@082000\n03 04 01\n02 0G\nq\n", "line 3 holds 'G' among its bytes"},
      {"@082000\n03 04 01 2\n", "line 2 holds a byte of one hex digit"},
      {"@082000\n03 04 01 020\n", "line 2 holds a byte of more than two hex digits"},
      {"@082000\n03 04\nS1130000\n", "line 3 starts with 'S', as no TI-TXT line does"},
      {"03 04 01 02\n@082000\n", "line 1 holds bytes before any @ADDRESS line"},
      {"@\n03 04 01 02\n", "line 1 has no address after '@'"},
      {"@0x82000\n03 04 01 02\n", "line 1 holds 'x' in its address"},
      {"@123456789\n", "line 1 gives an address of more than 8 hex digits"},
      {"@82000 1\n03 04 01 02\n", "line 1 holds '1' after its address"},
      {"@082000\n03 04\nquit\n", "line 3 holds 'u' after q"},
      {"@082000\n03 04 01\x07 02\n", "line 2 holds the byte 0x07 among its bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // At a location that no section starts at or covers.
    EXPECT_EQ(readOutcome(readTiTxtImage, c.content,
                          ReadRequest(Detail::kExplained,
                                      LocationSet{{chosenLocation(0x1000, 0)}, true})),
              "none: " + c.reason);
  }
}

TEST(ReadTiTxtImageTest, ReadByAddressFillsAFieldFromSeveralSections) {
  ReadRequest request;
  request.byAddress = true;
  EXPECT_EQ(readOutcome(readTiTxtImage, "@081FFE\n09 09 03\n04\n@082002\n01 02\nq\n", request),
            "1.2.3.4 at line 1");
}

// Blocks of any size cut lines, bytes and addresses anywhere: the reading
// finds what one block of the whole file finds, and what the reading in
// memory finds, by the record rule and by address.
TEST(ReadTiTxtImageTest, BlocksOfAnySizeReadTheSame) {
  const std::string image =
      "@80000\r\n" + tiTxtImage({{0x81000, filled(33, 0x11)}, {0x3DC00C, filled(3, 0x22)},
                                 {0x86000, concat(filled(16, 0x55), kV1234)}});
  const auto records = referenceTiTxtRecords(image);
  ASSERT_EQ(records.size(), 4u);
  MemoryDisk disk;
  disk.addFile("f", image);
  for (const bool byAddress : {false, true}) {
    ReadRequest request(Detail::kExplained);
    request.byAddress = byAddress;
    for (size_t blockSize = 1; blockSize <= image.size() + 1; ++blockSize) {
      SCOPED_TRACE(blockSize);
      auto file = disk.openForRead("f");
      const ImageRead read = findTiTxtVersion(*file, "f", request, blockSize);
      ASSERT_TRUE(read.version.valid);
      EXPECT_EQ(read.version.versionText(), "1.2.3.4");
      EXPECT_EQ(read.position->value, 8u);
    }
  }
  EXPECT_EQ(referenceRecordVersion(records, builtInLocations()).record->position, 8u);
}

// The section at 0x82000 whose version line `bytes` starts at `lineAt`,
// after empty lines, and a later section that carries 7.7.7.7.
std::string versionLineAt(size_t lineAt, const std::string& bytes) {
  const std::string start = "@082000\n";
  return start + std::string(lineAt - start.size(), '\n') + bytes + "\n@108010\n07 07 07 07\nq\n";
}

// A version line across two blocks, its bytes swapped by a writer between
// the reads, gives one version that one read saw, never half of each, at
// every block size that holds a line.
TEST(ReadTiTxtImageTest, TakesAVersionLineThatOneReadSawWhole) {
  const std::string first = versionLineAt(58, "13 B7 64 46");
  const std::string second = versionLineAt(58, "B7 13 46 64");
  const std::set<std::string> written = {"100.70.19.183", "70.100.183.19"};
  for (size_t blockSize = 12; blockSize <= first.size() + 1; ++blockSize) {
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      FlippingFile file(first, second);
      const ImageRead read = findTiTxtVersion(file, "f", ReadRequest(detail), blockSize);
      EXPECT_EQ(written.count(read.version.versionText()), 1u)
          << read.version.versionText() << ", block " << blockSize;
    }
  }
}

// The read of a version line that a block split finds the file cut, or
// fails: the reading ends there, never at a later section's version.
TEST(ReadTiTxtImageTest, EndsAtAReadAgainThatFindsTheFileCut) {
  const size_t block = 64, lineAt = 58;
  const std::string image = versionLineAt(lineAt, "03 04 01 02");
  const struct {
    uint64_t cutTo;
    ReadResult result;
  } cases[] = {
      {lineAt + 5, ReadResult::kShrank},
      {lineAt + 11, ReadResult::kShrank},
      {lineAt, ReadResult::kShrank},
      {CuttingFile::kFails, ReadResult::kUnableToRead},
  };
  for (const auto& c : cases) {
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      SCOPED_TRACE(c.cutTo);
      CuttingFile file(image, lineAt, c.cutTo);
      const ImageRead read = findTiTxtVersion(file, "f", ReadRequest(detail), block);
      EXPECT_TRUE(file.struck());
      EXPECT_EQ(read.result, c.result) << read.version.versionText();
    }
  }
}

}  // namespace
