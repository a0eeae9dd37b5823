// A file's text read from its start in large blocks, for the walks that
// decode every line of a text image: each block handed on up to its last
// line feed, the line that the block cuts carried to the next. Lines come
// out by the text-mode rules of TextReader (forEachTextLine): a line ends
// at a line feed, a carriage return directly before it dropped; a 0x1A
// ends the text; the last line counts without a line feed.
#ifndef FWVER_READ_LINE_BLOCKS_H_
#define FWVER_READ_LINE_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "read/read_end.h"

class File;

class LineBlocks {
 public:
  // Large blocks take fewer reads.
  static constexpr size_t kBlockSize = 1024 * 1024;

  explicit LineBlocks(File& file, size_t blockSize = kBlockSize);

  // The next run of the text, in `*run`: the held text up to and with its
  // last line feed, the rest carried to the next run; at the file's end,
  // or where a read came back short, all that is left. A run without a
  // line feed that does not end the file is the first block of a line
  // longer than a block, whose rest follows. False once all is given or a
  // read failed; end() then tells how the reading ended.
  bool next(std::string_view* run);

  // kEnd, kError (a read failed) or kShrank (the file ended before the
  // size it had when it was opened); kShrank already with the run that the
  // short read ends.
  ReadEnd end() const { return end_; }

 private:
  File& file_;
  const uint64_t size_;  // the file's at the open
  const size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  size_t carried_ = 0;  // characters at the buffer's start, of a line a run cut
  size_t given_ = 0;    // characters of the buffer handed on as the last run
  uint64_t offset_ = 0;  // where the next read starts
  bool done_ = false;
  ReadEnd end_ = ReadEnd::kEnd;
};

// The byte that ends a text, as a text-mode stream reads it.
constexpr char kTextEndByte = '\x1A';

// Calls `onLine(line)` with each line of `file`'s text, in order, by the
// text-mode rules, until it returns true; of a line longer than a block,
// only its first block's characters. kEnd once the text ended or onLine
// stopped it; kError or kShrank where the reading of the file ended so,
// after the lines read before it.
template <typename OnLine>
ReadEnd forEachTextLine(File& file, OnLine&& onLine, size_t blockSize = LineBlocks::kBlockSize) {
  LineBlocks blocks(file, blockSize);
  bool inLine = false;  // the run goes on with a line that an earlier one began
  for (std::string_view run; blocks.next(&run);) {
    const void* textEnd = std::memchr(run.data(), kTextEndByte, run.size());
    if (textEnd != nullptr) run = run.substr(0, static_cast<const char*>(textEnd) - run.data());
    while (!run.empty()) {
      const size_t lineFeed = run.find('\n');
      std::string_view line = run.substr(0, lineFeed);
      if (lineFeed != std::string_view::npos && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      if (!inLine && onLine(line)) return ReadEnd::kEnd;
      inLine = lineFeed == std::string_view::npos;
      run.remove_prefix(inLine ? run.size() : lineFeed + 1);
    }
    if (textEnd != nullptr) return ReadEnd::kEnd;
  }
  return blocks.end();
}

#endif  // FWVER_READ_LINE_BLOCKS_H_
