#include "image/text_line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory_disk.h"
#include "testing/reference_readers.h"
#include "testing/text_mode_cases.h"

namespace {

std::vector<std::string> readLines(const std::string& content, size_t keep,
                                   size_t blockSize) {
  MemoryDisk disk;
  disk.addFile("f", content);
  auto file = disk.openForRead("f");
  TextLineReader reader(*file, keep, blockSize);
  std::vector<std::string> lines;
  const TextLineReader::Status status = reader.forEachLine([&](std::string_view head) {
    lines.emplace_back(head);
    return false;
  });
  EXPECT_EQ(status, TextLineReader::Status::kEnd);
  return lines;
}

TEST(TextLineReaderTest, FollowsTheTextModeRules) {
  for (const TextModeCase& c : textModeCases()) {
    for (size_t blockSize : {1, 2, 3, 64, 65}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(blockSize));
      EXPECT_EQ(readLines(c.content, kTextModeKeep, blockSize), c.lines);
    }
  }
}

TEST(TextLineReaderTest, AgreesWithTheWholeFileReadingAtAnyBlockSize) {
  std::mt19937 random(7);
  const size_t blockSizes[] = {1, 2, 3, 5, 8, 9, 63, 64, 65, 127, 200};
  for (int round = 0; round < 3000; ++round) {
    const std::string content = randomText(random, round);
    const size_t keep = 1 + random() % 70;
    const size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    ASSERT_EQ(readLines(content, keep, blockSize), referenceTextLines(content, keep))
        << "keep " << keep << ", block " << blockSize;
  }
}

TEST(TextLineReaderTest, ReportsAFailedRead) {
  MemoryDisk disk;
  disk.addFailingFile("f", "line one\nline two\n", 14);
  auto file = disk.openForRead("f");
  TextLineReader reader(*file, 8, 4);
  int lines = 0;
  EXPECT_EQ(reader.forEachLine([&](std::string_view) { return ++lines, false; }),
            TextLineReader::Status::kError);
  EXPECT_EQ(lines, 1);
}

TEST(TextLineReaderTest, StopsWhenTold) {
  MemoryDisk disk;
  disk.addFile("f", "a\nb\nc\n");
  auto file = disk.openForRead("f");
  TextLineReader reader(*file, 8);
  std::string seen;
  EXPECT_EQ(reader.forEachLine([&](std::string_view head) {
              seen += head;
              return head == "b";
            }),
            TextLineReader::Status::kStopped);
  EXPECT_EQ(seen, "ab");
}

}  // namespace
