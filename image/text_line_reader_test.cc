#include "image/text_line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory_disk.h"
#include "testing/reference_readers.h"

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
      {"two carriage returns", "a\r\r\n", {"a\r"}},
      {"empty lines", "\n\n\nx", {"", "", "", "x"}},
      {"0x1A ends the file", "a\nb\x1a" "c\nd\n", {"a", "b"}},
      {"0x1A at the start", std::string("\x1a" "a\n"), {}},
      {"long line kept in part", std::string(20, 'x') + "\ny", {"xxxxxxxx", "y"}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : {1, 2, 3, 64, 65}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(blockSize));
      EXPECT_EQ(readLines(c.content, 8, blockSize), c.lines);
    }
  }
}

TEST(TextLineReaderTest, AgreesWithTheWholeFileReadingAtAnyBlockSize) {
  std::mt19937 random(7);
  const size_t blockSizes[] = {1, 2, 3, 5, 8, 9, 63, 64, 65, 127, 200};
  for (int round = 0; round < 3000; ++round) {
    // Short lines or long ones, and a 0x1A in every fifth file.
    const std::string characters =
        round % 2 ? "\n\ra" : "\n\rabcdefghijklmnopqrstuvwxyz";
    std::string content(random() % 400, ' ');
    for (char& c : content) c = characters[random() % characters.size()];
    if (round % 5 == 0 && !content.empty()) content[random() % content.size()] = '\x1a';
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
