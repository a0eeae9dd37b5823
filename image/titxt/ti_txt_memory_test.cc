#include "image/titxt/ti_txt_memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/changing_files.h"
#include "testing/container_builder.h"
#include "testing/container_references.h"
#include "testing/walk_cases.h"
#include "testing/walked_memory.h"

namespace {

constexpr size_t kBlock = 1024 * 1024;  // the walk's reads

WalkedMemory referenceOf(const std::string& content) {
  std::vector<ReferenceBytes> records;
  for (const ReferenceRecord& record : referenceTiTxtRecords(content)) {
    records.push_back({record.address, record.data});
  }
  return referenceMemory(records);
}

// A TI-TXT image of a few sections that overlap now and then, some near
// 2^32, with a character changed, CRLF line ends or its end cut now and then.
std::string randomTiTxtImage(std::mt19937& random) {
  std::vector<TiTxtSection> sections(random() % 5);
  for (TiTxtSection& section : sections) {
    section.address = random() % 4 == 0 ? 0xFFFFFFF0 + random() % 16 : 0x1000 + random() % 64;
    section.data.resize(random() % 40);
    for (uint8_t& byte : section.data) byte = static_cast<uint8_t>(random());
  }
  std::string image = tiTxtImage(sections, 1 + random() % 20);
  if (random() % 4 == 0) {
    for (size_t at = 0; (at = image.find('\n', at)) != std::string::npos; at += 2) {
      image.insert(at, "\r");
    }
  }
  if (random() % 4 == 0) image[random() % image.size()] = "0aG @q\t\n\x1A"[random() % 9];
  if (random() % 8 == 0) image.resize(random() % image.size());
  return image;
}

TEST(TiTxtMemoryTest, LaysOutRandomImagesAsTheirSectionsDo) {
  std::mt19937 random(20270104);
  for (int i = 0; i < 400; ++i) {
    const std::string image = randomTiTxtImage(random);
    SCOPED_TRACE(image);
    EXPECT_EQ(memoryDifference(walkMemory(tiTxtMemory, image), referenceOf(image)), "");
  }
}

TEST(TiTxtMemoryTest, TakesTheBytesThatAReadingByAddressTakes) {
  const std::string blankLine = std::string(kBlock - 10, ' ') + "\n";
  expectWalkCases(tiTxtMemory, referenceOf, {
      {"the first section holds a byte", "@100\n01 02 03 04\n@102\n09 09 09 09\nq\n", 6},
      {"CRLF and tabs, without q", "@100\r\n01\t02 \r\n03 04", 4},
      {"a q line ends the text", "@100\n01 02\nq\n@200\n03\n", 2},
      {"a fault ends it after the whole bytes", "@100\n01 02 0G 04\n@200\n03\n", 2},
      {"a 0x1A ends it", "@100\n01 02\n\x1A\n03\n", 2},
      {"none at or past 2^32", "@FFFFFFFE\n01 02 03 04\nq\n", 2},
      {"a line across the block boundary", "@100\n" + blankLine + "01 02 03 04\nq\n", 4},
      {"a line longer than a block", "@100\n01" + std::string(kBlock, ' ') + "02 03\nq\n", 3},
      {"an empty file", "", 0},
  });
}

TEST(TiTxtMemoryTest, EndsAsTheReadOfTheSecondBlockEnds) {
  // The section's bytes before the first block's last line feed, one line
  // across the blocks, then "q" in the second block.
  const std::string image =
      "@100\n01 02\n" + std::string(kBlock - 30, ' ') + "\n03 04 05 06 07 08 09 0A\nq\n";
  // Of a block that came back short, as of one that failed, nothing.
  const uint64_t firstBlock = image.rfind('\n', kBlock - 1) + 1;
  ASSERT_EQ(referenceOf(image.substr(0, firstBlock)).bytes.size(), 2u);
  expectCutCases(tiTxtMemory, referenceOf, image, kBlock,
                 {{image.size() - 1, ReadEnd::kShrank, firstBlock},
                  {CuttingFile::kFails, ReadEnd::kError, firstBlock}});
}

}  // namespace
