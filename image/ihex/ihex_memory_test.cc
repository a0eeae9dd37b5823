#include "image/ihex/ihex_memory.h"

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
  return referenceMemory(referenceIhexRecords(content));
}

TEST(IhexMemoryTest, LaysOutRandomImagesAsTheirDataRecordsDo) {
  std::mt19937 random(20270104);
  for (int i = 0; i < 400; ++i) {
    const std::string image = randomIhexImage(random);
    SCOPED_TRACE(image);
    EXPECT_EQ(memoryDifference(walkMemory(ihexMemory, image), referenceOf(image)), "");
  }
}

TEST(IhexMemoryTest, TakesTheRecordsThatAReadingByAddressTakes) {
  const std::string a = ihexLine(0, 0x100, {1, 2, 3, 4}) + "\n";
  const std::string b = ihexLine(0, 0x102, {9, 9, 9, 9}) + "\n";
  std::string damaged = ihexLine(4, 0, {0x00, 0x08});
  damaged[damaged.size() - 1] ^= 1;  // its checksum
  const std::string endOfFile = ":00000001FF\n";
  expectWalkCases(ihexMemory, referenceOf, {
      {"the first record holds a byte", a + b, 6},
      {"CRLF, lower case", ihexLine(0, 0xABCD, {0xEF}) + "\r\n:01abce00ef97\r\n", 2},
      {"a damaged base record passed over", damaged + "\n" + a, 4},
      {"a linear base", ihexLine(4, 0, {0x08, 0x00}) + "\n" + a, 4},
      {"a segment base, past 1 MiB and 64 KiB of it",
       ihexLine(2, 0, {0xFF, 0xFF}) + "\n" + ihexLine(0, 0xFFF8, filled(16, 7)) + "\n", 16},
      {"base records of other than 2 bytes",
       ihexLine(2, 0, {0, 8, 0}) + "\n" + ihexLine(4, 0, {8}) + "\n" + a, 4},
      {"none at or past 2^32",
       ihexLine(4, 0, {0xFF, 0xFF}) + "\n" + ihexLine(0, 0xFFF8, filled(16, 7)) + "\n", 8},
      {"types 03 and 05 hold none", ihexLine(3, 0, {1, 2, 3, 4}) + "\n" +
                                        ihexLine(5, 0, {1, 2, 3, 4}) + "\n" + a, 4},
      {"a type 01 record ends the records", a + endOfFile + b, 4},
      {"a damaged one does not", a + ":00000001FE\n" + b, 6},
      {"a 0x1A ends the text", ihexLine(0, 0x100, {1}) + "\x1A\n" + b, 1},
      {"a line across the block boundary", std::string(kBlock - 10, 'F') + "\n" + a, 4},
      {"a line longer than a block", std::string(kBlock, 'F') + b + a, 4},
      {"an empty file", "", 0},
  });
}

TEST(IhexMemoryTest, EndsAsTheReadOfTheSecondBlockEnds) {
  const std::string across = ihexLine(0, 0x200, filled(20, 5));
  const std::string image = ihexLine(0, 0x100, {1, 2, 3, 4}) + "\n" +
                            std::string(kBlock - 30, 'F') + "\n" + across + "\n" +
                            ihexLine(0, 0x300, {6}) + "\n" + ":00000001FF\n";
  const uint64_t acrossEnd = image.find(across) + across.size();
  // Each: where the file is cut, how the walk ends, the text it decodes.
  expectCutCases(ihexMemory, referenceOf, image, kBlock, {
      {kBlock + 4, ReadEnd::kShrank, kBlock + 4},
      {acrossEnd, ReadEnd::kShrank, acrossEnd},  // the record, without its line feed
      {CuttingFile::kFails, ReadEnd::kError, kBlock},
  });
}

}  // namespace
