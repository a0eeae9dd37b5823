#include "image/candidate_line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory_disk.h"
#include "testing/reference_readers.h"
#include "testing/text_mode_cases.h"

namespace {

// A scan that marks every place, as the contract asks: up to the first 0x1A.
size_t markEveryPlace(const char* text, size_t from, size_t end, uint32_t* marks) {
  size_t count = 0;
  for (size_t p = from; p < end; ++p) {
    marks[count++] = static_cast<uint32_t>(p);
    if (text[p] == kTextEnd) break;
  }
  return count;
}

// The heads of the lines that start at a mark, when every place is marked:
// all the lines the reader can show.
std::vector<std::string> linesAtMarks(const std::string& content, size_t keep,
                                      size_t blockSize) {
  MemoryDisk disk;
  disk.addFile("f", content);
  auto file = disk.openForRead("f");
  CandidateLineReader reader(*file, keep, 1, blockSize);
  std::vector<std::string> lines;
  uint64_t last = 0;
  const auto status = reader.forEachMark(markEveryPlace, [&](uint64_t mark) {
    EXPECT_TRUE(lines.empty() || mark > last);
    last = mark;
    if (reader.lineStartsAt(mark)) lines.emplace_back(reader.lineHeadAt(mark));
    return false;
  });
  EXPECT_EQ(status, CandidateLineReader::Status::kEnd);
  return lines;
}

TEST(CandidateLineReaderTest, FollowsTheTextModeRules) {
  for (const TextModeCase& c : textModeCases()) {
    for (size_t blockSize : {1, 2, 3, 17, 64, 65, 4096}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(blockSize));
      EXPECT_EQ(linesAtMarks(c.content, kTextModeKeep, blockSize), c.lines);
    }
  }
}

TEST(CandidateLineReaderTest, AgreesWithTheWholeFileReadingAtAnyBlockSize) {
  std::mt19937 random(9);
  const size_t blockSizes[] = {1, 2, 3, 5, 8, 9, 63, 64, 65, 127, 200, 4096};
  for (int round = 0; round < 3000; ++round) {
    const std::string content = randomText(random, round);
    const size_t keep = 1 + random() % 70;
    const size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    ASSERT_EQ(linesAtMarks(content, keep, blockSize), referenceTextLines(content, keep))
        << "keep " << keep << ", block " << blockSize;
  }
}

TEST(CandidateLineReaderTest, ReportsAFailedRead) {
  MemoryDisk disk;
  disk.addFailingFile("f", std::string(100, 'x'), 50);
  auto file = disk.openForRead("f");
  CandidateLineReader reader(*file, 8, 1, 16);
  EXPECT_EQ(reader.forEachMark(markEveryPlace, [](uint64_t) { return false; }),
            CandidateLineReader::Status::kError);
}

TEST(CandidateLineReaderTest, StopsWhenTold) {
  MemoryDisk disk;
  disk.addFile("f", "a\nb\nc\n");
  auto file = disk.openForRead("f");
  CandidateLineReader reader(*file, 8, 1);
  std::string seen;
  EXPECT_EQ(reader.forEachMark(markEveryPlace,
                               [&](uint64_t mark) {
                                 if (!reader.lineStartsAt(mark)) return false;
                                 seen += reader.lineHeadAt(mark);
                                 return seen.size() == 2;
                               }),
            CandidateLineReader::Status::kStopped);
  EXPECT_EQ(seen, "ab");
}

}  // namespace
