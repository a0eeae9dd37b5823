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

#include "image/aligned_buffer.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#endif

class File;

class TextLineReader {
 public:
  enum class Status { kStopped, kEnd, kError };

  TextLineReader(File& file, size_t keep, size_t blockSize = 128 * 1024);

  // Calls `onLine(head)` with the first `keep` characters of each line in
  // turn until it returns true (kStopped), the file ends (kEnd) or a read
  // fails (kError). The reader is spent afterwards.
  template <typename OnLine>
  Status forEachLine(OnLine&& onLine);

  // The file offset of the 0x1A that ended the text, once the reading has
  // reached it; the file's end otherwise.
  uint64_t textEnd() const { return textEnd_; }

 private:
  // Line feeds are found 64 characters at a time: a bit mask per chunk.
  static constexpr size_t kChunk = 64;

  // A bit for each of the kChunk characters at `p` that is a line feed.
  static uint64_t lineFeedBits(const char* p);
  // The index of the lowest set bit of `bits`, which is not 0.
  static size_t lowestBit(uint64_t bits);
  // Reads the next block; false when the read fails.
  bool refill();
  // The kept head of a line of `size` characters at `line`.
  std::string_view lineHead(const char* line, size_t size) const;
  // Adds a piece of a line that runs across blocks.
  void carry(const char* piece, size_t size);
  // The kept head of the carried line, which ends here; the carry is reset.
  std::string_view finishCarried(bool endedByLineFeed);
  // Ends the carried line at the block's first line feed and sets `*head`
  // to it, or carries on through the whole block when it has none. Sets
  // `*next` to where the block's next line starts.
  bool endCarriedLine(size_t* next, std::string_view* head);

  File& file_;
  const size_t keep_;
  const size_t blockSize_;
  AlignedBuffer block_;  // blockSize_ characters and room for one chunk
  size_t end_ = 0;           // valid characters of block_
  uint64_t fileOffset_ = 0;
  uint64_t textEnd_ = UINT64_MAX;
  bool noMoreBlocks_ = false;  // the end of the file or a 0x1A was reached

  // The line that runs across blocks: its first keep_ characters, its
  // length so far and its last character.
  std::string carried_;
  uint64_t carriedTotal_ = 0;
  char carriedLast_ = 0;
};

inline uint64_t TextLineReader::lineFeedBits(const char* p) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    bits |= uint64_t{static_cast<uint16_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(v, lineFeed)))}
            << (16 * i);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t i = 0; i < kChunk; ++i) bits |= uint64_t{p[i] == '\n'} << i;
  return bits;
#endif
}

inline size_t TextLineReader::lowestBit(uint64_t bits) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward64(&index, bits);
  return index;
#else
  return static_cast<size_t>(__builtin_ctzll(bits));
#endif
}

inline std::string_view TextLineReader::lineHead(const char* line,
                                                 size_t size) const {
  if (size > 0 && line[size - 1] == '\r') --size;
  return std::string_view(line, size < keep_ ? size : keep_);
}

template <typename OnLine>
TextLineReader::Status TextLineReader::forEachLine(OnLine&& onLine) {
  for (;;) {
    if (!refill()) return Status::kError;
    const char* data = block_.data();
    const size_t end = end_;
    size_t start = 0;  // where the current line starts in this block
    if (carriedTotal_ > 0) {
      std::string_view head;
      if (endCarriedLine(&start, &head) && onLine(head)) return Status::kStopped;
    }
    // The hot loop: every line that lies wholly in the block.
    size_t chunk = start - start % kChunk;
    uint64_t lineFeeds = start < end ? lineFeedBits(data + chunk) : 0;
    lineFeeds &= ~uint64_t{0} << (start - chunk);
    while (chunk < end) {
      if (end - chunk < kChunk) lineFeeds &= (uint64_t{1} << (end - chunk)) - 1;
      while (lineFeeds != 0) {
        const size_t lineFeed = chunk + lowestBit(lineFeeds);
        lineFeeds &= lineFeeds - 1;
        if (onLine(lineHead(data + start, lineFeed - start))) return Status::kStopped;
        start = lineFeed + 1;
      }
      chunk += kChunk;
      if (chunk < end) lineFeeds = lineFeedBits(data + chunk);
    }
    if (start < end) carry(data + start, end - start);
    if (noMoreBlocks_) {
      if (carriedTotal_ > 0 && onLine(finishCarried(false))) return Status::kStopped;
      return Status::kEnd;
    }
  }
}

#endif  // FWVER_IMAGE_TEXT_LINE_READER_H_
