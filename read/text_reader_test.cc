#include "read/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_disk.h"
#include "testing/reference_readers.h"
#include "testing/text_mode_cases.h"
#include "read/work_pool.h"

namespace {

// The threads that the readings of these tests read ahead on.
WorkPool& readPool() {
  static WorkPool pool(4);
  return pool;
}

// A scan that marks every place and counts lines, as the contract asks: up
// to the first 0x1A.
size_t markEveryPlace(const char* text, size_t from, size_t end, uint32_t* marks,
                      LineTally* tally) {
  size_t count = 0;
  for (size_t p = from; p < end; ++p) {
    marks[count++] = static_cast<uint32_t>(p);
    if (text[p] == kTextEnd) break;
    tally->lineFeeds += text[p] == '\n';
  }
  return count;
}

// The heads of the lines that start at a mark, when every place is marked:
// all the lines the reader can show. A line feed stands before the first,
// and each is numbered one more than the one before, also when asked again.
std::vector<std::string> linesAtMarks(const std::string& content, size_t keep,
                                      size_t blockSize, unsigned threads = 0) {
  MemoryDisk disk;
  disk.addFile("f", content);
  auto file = disk.openForRead("f");
  TextReader reader(*file, keep, 1, blockSize, &readPool(), threads);
  std::vector<std::string> lines;
  uint64_t last = 0;
  const ReadEnd end = reader.forEachMark(markEveryPlace, [&](uint64_t mark) {
    EXPECT_TRUE(lines.empty() || mark > last);
    last = mark;
    if (*reader.textAt(mark - 1) != '\n') return false;
    EXPECT_EQ(mark == 0 ? 1 : reader.lineNumberAt(mark - 1), lines.size() + (mark == 0));
    lines.emplace_back(reader.lineHeadAt(mark));
    EXPECT_EQ(reader.lineNumberAt(mark), lines.size());
    return false;
  });
  EXPECT_EQ(end, ReadEnd::kEnd);
  const size_t textEnd = content.find('\x1a');
  EXPECT_EQ(reader.textEnd().value_or(std::string::npos), textEnd);
  return lines;
}

TEST(TextReaderTest, FollowsTheTextModeRules) {
  for (const TextModeCase& c : textModeCases()) {
    for (size_t blockSize : {1, 2, 3, 17, 64, 65, 4096}) {
      for (unsigned threads : {0, 1, 3}) {
        SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(blockSize) + ", " +
                     std::to_string(threads) + " read threads");
        EXPECT_EQ(linesAtMarks(c.content, kTextModeKeep, blockSize, threads), c.lines);
      }
    }
  }
}

TEST(TextReaderTest, AgreesWithTheWholeFileReadingAtAnyBlockSize) {
  std::mt19937 random(9);
  const size_t blockSizes[] = {1, 2, 3, 5, 8, 9, 63, 64, 65, 127, 200, 4096};
  for (int round = 0; round < 3000; ++round) {
    const std::string content = randomText(random, round);
    const size_t keep = 1 + random() % 70;
    const size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    const unsigned threads = random() % 3;
    const std::vector<std::string> reference = referenceTextLines(content, keep);
    ASSERT_EQ(linesAtMarks(content, keep, blockSize, threads), reference)
        << "keep " << keep << ", block " << blockSize << ", " << threads << " read threads";
  }
}

TEST(TextReaderTest, ReportsAFailedRead) {
  MemoryDisk disk;
  disk.addFailingFile("f", std::string(100, 'x'), 50);
  for (unsigned threads : {0, 2}) {
    auto marked = disk.openForRead("f");
    EXPECT_EQ(TextReader(*marked, 8, 1, 16, &readPool(), threads)
                  .forEachMark(markEveryPlace, [](uint64_t) { return false; }),
              ReadEnd::kError)
        << threads << " read threads";
  }
}

// A file that counts the bytes it gave, safe for read threads; reads past
// `shortAt` find the file ending there, as one that shrank.
class CountingFile : public File {
 public:
  CountingFile(std::string content, uint64_t shortAt)
      : content_(std::move(content)), shortAt_(shortAt) {}
  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    const uint64_t end = std::min<uint64_t>(content_.size(), shortAt_);
    const size_t n = offset >= end ? 0 : static_cast<size_t>(std::min<uint64_t>(size, end - offset));
    std::memcpy(buffer, content_.data() + std::min<uint64_t>(offset, end), n);
    given_ += n;
    return static_cast<int64_t>(n);
  }
  uint64_t size() const override { return content_.size(); }
  uint64_t given() const { return given_; }

 private:
  const std::string content_;
  const uint64_t shortAt_;
  std::atomic<uint64_t> given_{0};
};

// A file that ends short of its size at the open ends the reading there,
// read ahead or not, with every line feed before it counted.
TEST(TextReaderTest, EndsWhereAShrunkFileEnds) {
  const std::string content = std::string(5000, '\n');
  for (uint64_t shortAt : {0, 1, 999, 1000, 1001, 4999}) {
    for (unsigned threads : {0, 1, 3}) {
      CountingFile file(content, shortAt);
      TextReader reader(file, 8, 1, 100, &readPool(), threads);
      EXPECT_EQ(reader.forEachMark(markEveryPlace, [](uint64_t) { return false; }),
                ReadEnd::kShrank);
      EXPECT_EQ(reader.bytesRead(), shortAt) << threads << " read threads";
      EXPECT_EQ(reader.tally().lineFeeds, shortAt) << threads << " read threads";
    }
  }
}

// Read ahead, a reading that stops early leaves the rest of a large file
// unread: the helpers read at most two blocks each past the one it
// stopped in, also while the reader, between two blocks, holds none.
TEST(TextReaderTest, ReadsLittleAheadOfWhereItStops) {
  const size_t block = 4096;
  for (unsigned helpers : {1, 3}) {
    for (size_t stopBlock : {0, 1, 5, 40}) {
      CountingFile file(std::string(1000 * block, 'x'), UINT64_MAX);
      TextReader reader(file, 8, 1, block, &readPool(), helpers);
      EXPECT_EQ(reader.forEachMark(markEveryPlace,
                                   [&](uint64_t mark) { return mark == stopBlock * block; }),
                ReadEnd::kStopped);
      EXPECT_LE(file.given(), (stopBlock + 1 + 2 * helpers) * (block + 1024))
          << helpers << " helpers, stopped in block " << stopBlock;
    }
  }
}

TEST(TextReaderTest, StopsWhenTold) {
  MemoryDisk disk;
  disk.addFile("f", "a\nb\nc\n");
  auto marked = disk.openForRead("f");
  TextReader markReader(*marked, 8, 1);
  std::string seen;
  EXPECT_EQ(markReader.forEachMark(markEveryPlace,
                                   [&](uint64_t mark) {
                                     if (*markReader.textAt(mark - 1) != '\n') {
                                       return false;
                                     }
                                     seen += markReader.lineHeadAt(mark);
                                     return seen.size() == 2;
                                   }),
            ReadEnd::kStopped);
  EXPECT_EQ(seen, "ab");
}

}  // namespace
