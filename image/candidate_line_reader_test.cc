#include "image/candidate_line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory_disk.h"
#include "testing/reference_readers.h"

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
  using Lines = std::vector<std::string>;
  const struct {
    const char* what;
    std::string content;
    Lines lines;
  } cases[] = {
      {"empty file", "", {}},
      {"line feeds", "a\nbb\n", {"a", "bb"}},
      {"no final line feed", "a\nbb", {"a", "bb"}},
      {"carriage return and line feed", "a\r\nbb\r\n", {"a", "bb"}},
      {"lone carriage returns stay", "a\rb\n\r", {"a\rb", "\r"}},
      {"carriage return before 0x1A stays", "a\r\x1a\n", {"a\r"}},
      {"empty lines", "\n\n\nx", {"", "", "", "x"}},
      {"0x1A ends the file", "a\nb\x1a" "c\nd\n", {"a", "b"}},
      {"0x1A at the start", std::string("\x1a" "a\n"), {}},
      {"long line kept in part", std::string(20, 'x') + "\ny", {"xxxxxxxx", "y"}},
      {"long line with a carriage return", std::string(8, 'x') + "\r\ny", {"xxxxxxxx", "y"}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : {1, 2, 3, 17, 64, 65, 4096}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(blockSize));
      EXPECT_EQ(linesAtMarks(c.content, 8, blockSize), c.lines);
    }
  }
}

TEST(CandidateLineReaderTest, AgreesWithTheWholeFileReadingAtAnyBlockSize) {
  std::mt19937 random(9);
  const size_t blockSizes[] = {1, 2, 3, 5, 8, 9, 63, 64, 65, 127, 200, 4096};
  for (int round = 0; round < 3000; ++round) {
    const std::string characters =
        round % 2 ? "\n\ra" : "\n\rabcdefghijklmnopqrstuvwxyz";
    std::string content(random() % 400, ' ');
    for (char& c : content) c = characters[random() % characters.size()];
    if (round % 5 == 0 && !content.empty()) content[random() % content.size()] = '\x1a';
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
