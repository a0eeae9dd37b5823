// Reads a file as text, line by line, by the rules of a text-mode stream:
// a line ends at a line feed; a carriage return directly before the line
// feed is dropped, any other stays; a byte 0x1A ends the file; the last line
// counts without a line feed. Only the first `keep` characters of each line
// are kept, so memory stays bounded whatever a line's length.
#ifndef FWVER_IMAGE_TEXT_LINE_READER_H_
#define FWVER_IMAGE_TEXT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class File;

class TextLineReader {
 public:
  enum class Status { kLine, kEnd, kError };

  TextLineReader(File& file, size_t keep, size_t blockSize = 128 * 1024);

  // Delivers the next line's first `keep` characters in `*head`, valid until
  // the next call. kEnd after the last line, kError when a read fails.
  Status next(std::string_view* head);

 private:
  // Reads the next block; false when the read fails.
  bool refill();
  // Adds a piece of a line that runs across blocks.
  void carry(const char* piece, size_t size);
  // The kept head of a line of `total` raw characters whose last is `last`.
  std::string_view finishLine(std::string_view kept, uint64_t total,
                              char last, bool endedByLineFeed);

  File& file_;
  const size_t keep_;
  std::vector<char> block_;
  size_t position_ = 0;  // next unread character of block_
  size_t end_ = 0;       // valid characters of block_
  uint64_t fileOffset_ = 0;
  bool noMoreBlocks_ = false;  // the end of the file or a 0x1A was reached

  // The line that runs across blocks: its first keep_ characters, its
  // length so far and its last character.
  std::string carried_;
  uint64_t carriedTotal_ = 0;
  char carriedLast_ = 0;
};

#endif  // FWVER_IMAGE_TEXT_LINE_READER_H_
