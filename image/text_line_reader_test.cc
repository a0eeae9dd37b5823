#include "image/text_line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory_disk.h"

namespace {

// The lines of `content` by the text-mode rules, each cut to `keep`: the
// obvious whole-file reading that the block-wise reader must agree with.
std::vector<std::string> referenceLines(std::string content, size_t keep) {
  content = content.substr(0, content.find('\x1a'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t end = content.find('\n', start);
    std::string line = content.substr(start, end - start);
    if (end != std::string::npos && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line.substr(0, keep));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> readLines(const std::string& content, size_t keep,
                                   size_t blockSize) {
  MemoryDisk disk;
  disk.addFile("f", content);
  auto file = disk.openForRead("f");
  TextLineReader reader(*file, keep, blockSize);
  std::vector<std::string> lines;
  std::string_view head;
  while (reader.next(&head) == TextLineReader::Status::kLine) {
    lines.emplace_back(head);
  }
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
    for (size_t blockSize : {1, 2, 3, 64}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(blockSize));
      EXPECT_EQ(readLines(c.content, 8, blockSize), c.lines);
    }
  }
}

TEST(TextLineReaderTest, AgreesWithTheWholeFileReadingAtAnyBlockSize) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\n', '\x1a'};
  for (int round = 0; round < 2000; ++round) {
    std::string content(random() % 40, ' ');
    for (char& c : content) c = alphabet[random() % (round % 3 ? 5 : 6)];
    const size_t keep = 1 + random() % 6;
    const size_t blockSize = 1 + random() % 9;
    ASSERT_EQ(readLines(content, keep, blockSize), referenceLines(content, keep))
        << "keep " << keep << ", block " << blockSize;
  }
}

TEST(TextLineReaderTest, ReportsAFailedRead) {
  MemoryDisk disk;
  disk.addFailingFile("f", "line one\nline two\n", 10);
  auto file = disk.openForRead("f");
  TextLineReader reader(*file, 8, 4);
  std::string_view head;
  TextLineReader::Status status;
  while ((status = reader.next(&head)) == TextLineReader::Status::kLine) {
  }
  EXPECT_EQ(status, TextLineReader::Status::kError);
}

}  // namespace
