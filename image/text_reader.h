// Reads a file as text by the rules of a text-mode stream: a line ends at
// a line feed; a carriage return directly before the line feed is dropped,
// any other stays; a byte 0x1A ends the text; the last line counts without
// a line feed. Every text image is read through it, once, a block at a
// time, in one of two ways:
//   - forEachMark: a candidate scan marks, a block at a time, the few places
//     worth a look, and the caller reads only the lines around them;
//   - forEachLine: the caller is shown where every line starts, with its
//     number, for the readings that must account for every line.
//
// The reader keeps, around every place it shows, the `reach` characters
// before it and the `keep` characters of a line that starts there, so that
// a line that runs across blocks is seen whole. Memory stays bounded: one
// block and those margins.
#ifndef FWVER_IMAGE_TEXT_READER_H_
#define FWVER_IMAGE_TEXT_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "image/aligned_buffer.h"
#include "image/candidate_scan.h"
#include "image/read_end.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#endif

class File;

class TextReader {
 public:
  // Large blocks take fewer reads; measured best at 1 MiB.
  static constexpr size_t kDefaultBlockSize = 1024 * 1024;

  // `reach` is at least 1.
  TextReader(File& file, size_t keep, size_t reach, size_t blockSize = kDefaultBlockSize);

  // Calls `onMark(offset)` with the file offset of each place that `scan`
  // marks, in file order, until it returns true (kStopped), the text ends
  // (kEnd) or a read fails (kError). The reader is spent afterwards.
  template <typename OnMark>
  ReadEnd forEachMark(CandidateScan scan, OnMark&& onMark);

  // Calls `onLine(offset, number)` with the file offset of each line's
  // first character and the line's number, from 1, in file order, until it
  // returns true (kStopped), the text ends (kEnd) or a read fails (kError).
  // The reader is spent afterwards.
  template <typename OnLine>
  ReadEnd forEachLine(OnLine&& onLine);

  // While onMark or onLine runs, for an offset from `reach` characters
  // before the place shown up to that place:

  // The characters from `offset` up to 16 past the place, as they stand in
  // the file: they may run past the line's end, and past the text's end,
  // where zeros follow the file's last character.
  const char* textAt(uint64_t offset) const { return buffer_.data() + indexOf(offset); }
  // The kept head of the line that starts at `offset`: at most `keep`
  // characters, up to its line feed (a carriage return before it dropped),
  // the first 0x1A or the file's end.
  std::string_view lineHeadAt(uint64_t offset) const;

  // Once forEachLine has ended at a 0x1A: that byte's file offset.
  std::optional<uint64_t> textEnd() const { return textEnd_; }

 private:
  // Marks are written a batch at a time.
  static constexpr size_t kMarkBatch = 4096;
  // Line feeds are found 64 characters at a time: a bit mask per chunk.
  static constexpr size_t kChunk = 64;

  size_t indexOf(uint64_t offset) const { return static_cast<size_t>(offset - origin_); }
  // Keeps what later places can look back on and what is not yet scanned,
  // and reads the next block behind it; false when the read fails.
  bool refill();
  // Where this block's scan ends: every place before it can be looked at
  // with what the buffer holds.
  size_t scanEnd() const {
    return atEnd_ ? end_ : std::max(scan_, end_ - std::min(end_, margin_));
  }
  // Where forEachLine's scan of this block ends: at scanEnd, or at the
  // 0x1A that ends the text, which it then notes.
  size_t lineScanEnd();

  // A bit for each of the kChunk characters at `p` that is a line feed.
  static uint64_t lineFeedBits(const char* p);
  // The index of the lowest set bit of `bits`, which is not 0.
  static size_t lowestBit(uint64_t bits);

  File& file_;
  const size_t keep_;
  const size_t reach_;
  const size_t blockSize_;
  const size_t margin_;  // characters after a place that a look can need
  const size_t front_;   // room before the block for what is kept
  AlignedBuffer buffer_;
  size_t begin_;  // the first character held
  size_t scan_;   // the next place to scan
  size_t end_;    // past the last character held
  uint64_t origin_;  // the file offset of the buffer's start, modulo 2^64
  uint64_t readOffset_ = 0;
  bool atEnd_ = false;  // the file's end is in the buffer
  std::optional<uint64_t> textEnd_;
  uint32_t marks_[kMarkBatch + kMarkSlack];
};

template <typename OnMark>
ReadEnd TextReader::forEachMark(CandidateScan scan, OnMark&& onMark) {
  for (;;) {
    if (!refill()) return ReadEnd::kError;
    const size_t end = scanEnd();
    while (scan_ < end) {
      // Batches after the first start on a cache line.
      const size_t batchEnd = std::min(end, (scan_ + kMarkBatch) & ~size_t{63});
      size_t count = scan(buffer_.data(), scan_, batchEnd, marks_);
      // Only the last mark can be the text's end.
      const bool textEnds = count > 0 && buffer_.data()[marks_[count - 1]] == kTextEnd;
      count -= textEnds;
      for (size_t i = 0; i < count; ++i) {
        if (onMark(origin_ + marks_[i])) return ReadEnd::kStopped;
      }
      if (textEnds) return ReadEnd::kEnd;
      scan_ = batchEnd;
    }
    if (atEnd_) return ReadEnd::kEnd;
  }
}

template <typename OnLine>
ReadEnd TextReader::forEachLine(OnLine&& onLine) {
  uint64_t lines = 0;
  for (;;) {
    if (!refill()) return ReadEnd::kError;
    const char* data = buffer_.data();
    const size_t end = lineScanEnd();
    // A line starts at place p when p is the file's start or the character
    // before p is a line feed: bit i of `starts` stands for scan_ + i.
    for (; scan_ < end; scan_ += kChunk) {
      uint64_t starts = lineFeedBits(data + scan_ - 1);
      if (origin_ + scan_ == 0) starts = (starts & ~uint64_t{1}) | 1;
      if (end - scan_ < kChunk) starts &= (uint64_t{1} << (end - scan_)) - 1;
      for (; starts != 0; starts &= starts - 1) {
        if (onLine(origin_ + scan_ + lowestBit(starts), ++lines)) return ReadEnd::kStopped;
      }
    }
    scan_ = end;
    if (atEnd_ || textEnd_) return ReadEnd::kEnd;
  }
}

inline uint64_t TextReader::lineFeedBits(const char* p) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineFeed)))}
            << (16 * i);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t i = 0; i < kChunk; ++i) bits |= uint64_t{p[i] == '\n'} << i;
  return bits;
#endif
}

inline size_t TextReader::lowestBit(uint64_t bits) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward64(&index, bits);
  return index;
#else
  return static_cast<size_t>(__builtin_ctzll(bits));
#endif
}

#endif  // FWVER_IMAGE_TEXT_READER_H_
