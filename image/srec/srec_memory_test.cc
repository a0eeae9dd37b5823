#include "image/srec/srec_memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/changing_files.h"
#include "testing/image_builder.h"
#include "testing/reference_readers.h"
#include "testing/walk_cases.h"
#include "testing/walked_memory.h"

namespace {

constexpr size_t kBlock = 1024 * 1024;  // the walk's reads

WalkedMemory referenceOf(const std::string& content) {
  return referenceMemory(referenceSrecRecords(content));
}

TEST(SrecMemoryTest, LaysOutRandomImagesAsTheirDataLinesDo) {
  std::mt19937 random(20270104);
  for (int i = 0; i < 400; ++i) {
    const std::string image = randomSrecImage(random);
    SCOPED_TRACE(image);
    EXPECT_EQ(memoryDifference(walkMemory(srecMemory, image), referenceOf(image)), "");
  }
}

TEST(SrecMemoryTest, TakesTheLinesThatAReadingByAddressTakes) {
  const std::string a = srecLine(1, 0x100, {1, 2, 3, 4});
  const std::string b = srecLine(1, 0x102, {9, 9, 9, 9});
  std::string damaged = srecLine(1, 0x100, {7, 7});
  damaged[damaged.size() - 1] ^= 1;  // its checksum
  // A line that the first block cuts, and one whose second block starts
  // with a good line.
  const std::string acrossBlocks = std::string(kBlock - 10, 'F') + "\n" + a + "\n";
  const std::string longerThanBlock = std::string(kBlock, 'F') + b + "\n" + a + "\n";
  expectWalkCases(srecMemory, referenceOf, {
      {"the first line holds a byte", a + "\n" + b + "\n", 6},
      {"CRLF, the last line without one", a + "\r\n" + b, 6},
      {"a damaged line passed over", damaged + "\n" + b + "\n" + a + "\n", 6},
      {"S0, S5 and S9 hold none", srecLine(0, 0, {1, 2}) + "\n" + srecLine(5, 1, {}) + "\n" +
                                      srecLine(9, 0x100, {}) + "\n" + a, 4},
      {"S2 and S3", srecLine(2, 0x123456, {1}) + "\n" + srecLine(3, 0x12345678, {2}) + "\n", 2},
      {"none at or past 2^32", srecLine(3, 0xFFFFFFFC, {1, 2, 3, 4, 5, 6}) + "\n", 4},
      {"a 0x1A ends the text", a + "\x1A\n" + b + "\n", 4},
      {"a 0x1A at a line start", "\x1A" + a + "\n", 0},
      {"a line across the block boundary", acrossBlocks, 4},
      {"a line longer than a block", longerThanBlock, 4},
      {"an empty file", "", 0},
  });
}

TEST(SrecMemoryTest, EndsAsTheReadOfTheSecondBlockEnds) {
  // A line before the cut, one across the blocks that it may cut, one after.
  const std::string before = srecLine(1, 0x100, {1, 2, 3, 4});
  const std::string across = srecLine(1, 0x200, filled(20, 5));
  const std::string image = before + "\n" + std::string(kBlock - 30, 'F') + "\n" + across +
                            "\n" + srecLine(1, 0x300, {6}) + "\n";
  const uint64_t acrossEnd = image.find(across) + across.size();
  // Each: where the file is cut, how the walk ends, the text it decodes.
  expectCutCases(srecMemory, referenceOf, image, kBlock, {
      {kBlock + 4, ReadEnd::kShrank, kBlock + 4},
      {acrossEnd, ReadEnd::kShrank, acrossEnd},  // the line, without its line feed
      {CuttingFile::kFails, ReadEnd::kError, kBlock},
  });
}

}  // namespace
