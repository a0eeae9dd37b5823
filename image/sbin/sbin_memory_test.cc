#include "image/sbin/sbin_memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/image_read.h"
#include "platform/memory_disk.h"
#include "testing/changing_files.h"
#include "testing/image_builder.h"
#include "testing/reference_readers.h"
#include "testing/walk_cases.h"
#include "testing/walked_memory.h"

namespace {

WalkedMemory referenceOf(const std::string& content) {
  return referenceMemory(referenceSbinRecords(content));
}

// The walk of `content`, whose view reads every span it gives.
WalkedMemory walk(const std::string& content) {
  const WalkedMemory walked = walkMemory(sbinMemory, content);
  EXPECT_TRUE(walked.viewRead);
  return walked;
}

TEST(SbinMemoryTest, HoldsEveryRecordUpToTheFirstCutOne) {
  expectMemoryCases(sbinMemory, referenceOf, {
      {"empty", "", {}},
      {"lead-in alone", "\xA5\x5A", {}},
      {"overlapping: the first in file order holds",
       sbinImage({sbinRecord(0x82000, {1, 2, 3, 4}), sbinRecord(0x81FFE, {5, 6, 7, 8, 9, 10, 11})}),
       runsOf({{0x81FFE, {5, 6, 1, 2, 3, 4, 11}}})},
      {"empty records between",
       sbinImage({sbinRecord(0x10, {1}), sbinRecord(0x11, {}), sbinRecord(0x11, {2})}),
       runsOf({{0x10, {1, 2}}})},
      {"none at or past 2^32", sbinImage({sbinRecord(0xFFFFFFFE, {1, 2, 3, 4})}),
       runsOf({{0xFFFFFFFE, {1, 2}}})},
      {"data past the end after the last",
       sbinImage({sbinRecord(0x100, {1}), sbinHeader(0x200, 9)}) + "ab", runsOf({{0x100, {1}}})},
      {"a cut header", sbinImage({sbinRecord(0x100, {1})}) + "abc", runsOf({{0x100, {1}}})},
  });
}

TEST(SbinMemoryTest, AgreesWithTheRecordsInMemory) {
  std::mt19937 random(41);
  for (int round = 0; round < 500; ++round) {
    const std::string content = randomSbinImage(random);
    const WalkedMemory walked = walk(content);
    EXPECT_EQ(walked.end, ReadEnd::kEnd) << round;
    EXPECT_EQ(walked.bytes, referenceMemory(referenceSbinRecords(content)).bytes) << round;
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(SbinMemoryTest, EndsAtAReadThatFailsOrFallsShort) {
  // The second header lies past the first read of the walk.
  const std::string content =
      sbinImage({sbinRecord(0x1000, filled(100000, 1)), sbinRecord(0x82000, {1, 2, 3, 4})});
  const uint64_t second = 2 + 14 + 100000;
  for (const uint64_t readFrom : {uint64_t{2}, second}) {
    for (const uint64_t cutTo : {CuttingFile::kFails, uint64_t{0}}) {
      CuttingFile file(content, readFrom, cutTo);
      ImageMemory memory(file);
      const ReadEnd end = sbinMemory(file, ReadRequest(), &memory);
      ASSERT_TRUE(file.struck()) << readFrom;
      EXPECT_EQ(end, cutTo == CuttingFile::kFails ? ReadEnd::kError : ReadEnd::kShrank);
      // Records before the failed read stay given.
      const MemoryView view = memory.view();
      EXPECT_EQ(view.spans.size(), readFrom == second ? 1u : 0u) << readFrom;
    }
  }
}

}  // namespace
