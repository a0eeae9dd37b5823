#include "read/text_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "platform/disk.h"

namespace {

constexpr size_t roundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

// A block no larger than the file needs: a small file is read whole by one
// short read, and its buffer stays small.
size_t blockSizeFor(const File& file, size_t blockSize) {
  if (file.size() >= blockSize) return blockSize;
  return std::min(blockSize, roundUp(static_cast<size_t>(file.size()) + 1, 4096));
}

// The line feeds among the `size` characters at `text`.
uint64_t countLineFeeds(const char* text, size_t size) {
  uint64_t count = 0;
  size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
  // Sixteen counters of up to 255 line feeds each, summed every 255 vectors.
  const __m128i lineFeed = _mm_set1_epi8('\n');
  while (size - i >= 16) {
    const size_t stop = i + 16 * std::min<size_t>(255, (size - i) / 16);
    __m128i counters = _mm_setzero_si128();
    for (; i < stop; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, lineFeed));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<uint64_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < size; ++i) count += text[i] == '\n';
  return count;
}

// The head of the line at `line`, of which `held` characters are there: at
// most `keep`, up to its line feed (a carriage return before it dropped)
// or the first 0x1A.
std::string_view headOf(const char* line, size_t held, size_t keep) {
  const size_t limit = std::min(keep + 1, held);
  size_t size = 0;
  while (size < limit && line[size] != '\n' && line[size] != kTextEnd) ++size;
  const bool lineFeed = size < limit && line[size] == '\n';
  if (lineFeed && size > 0 && line[size - 1] == '\r') --size;
  return std::string_view(line, std::min(size, keep));
}


}  // namespace

TextReader::TextReader(File& file, size_t keep, size_t reach, size_t blockSize,
                       WorkPool* pool, unsigned helpers)
    : file_(file), fileSize_(file.size()), keep_(keep), reach_(reach),
      blockSize_(blockSizeFor(file, blockSize)),
      margin_(keep + 16),
      front_(roundUp(std::max(margin_, kScanLookAhead) + 2 * (reach + 1), AlignedBuffer::kAlignment)),
      pool_(pool), readThreads_(pool != nullptr ? helpers : 0),
      // With read threads, the blocks come in buffers of their own.
      buffer_(front_ + (readThreads_ > 0 ? 0 : blockSize_) + kScanOverread, false),
      data_(buffer_.data()),
      begin_(front_), scan_(front_), end_(front_), origin_(0 - uint64_t{front_}),
      marks_(std::unique_ptr<uint32_t[]>(new uint32_t[kMarkBatch + kMarkSlack])) {}

void TextReader::keepInto(char* buffer) {
  const size_t keepFrom = scan_ - std::min(scan_ - begin_, reach_);
  const size_t kept = end_ - keepFrom;
  std::memmove(buffer + front_ - kept, data_ + keepFrom, kept);
  data_ = buffer;
  origin_ = origin_ + keepFrom - (front_ - kept);
  scan_ = front_ - (end_ - scan_);
  begin_ = front_ - kept;
  end_ = front_;
}

void TextReader::markFileStart() {
  if (origin_ + begin_ != 0) return;
  std::memset(data_ + begin_ - reach_ - 1, 0, reach_ + 1);
  data_[begin_ - 1] = '\n';
}

void TextReader::holdAhead(const ScannedBlock& block) {
  // The block's own buffer holds what it read before its start; what is
  // kept of the block before takes its place, the same text.
  keepInto(block.text);
  end_ = block.held;
  readOffset_ = origin_ + block.to;
  // The characters before the block's own are the kept ones, of the reads
  // before it.
  readFrom_ = block.origin + block.from;
  markFileStart();
  atEnd_ = block.last;
}

bool TextReader::refill() {
  keepInto(data_);
  markFileStart();
  char* const data = data_;
  // The block lands on a cache line, where the copy runs at full speed.
  readFrom_ = readOffset_;
  const int64_t n = file_.readAt(readOffset_, data + front_, blockSize_);
  if (n < 0) return false;
  end_ += static_cast<size_t>(n);
  readOffset_ += static_cast<uint64_t>(n);
  // A read comes back short only at the end of the file, or of what is left
  // of a file that shrank.
  atEnd_ = static_cast<size_t>(n) < blockSize_;
  // What a scan reads past the end is then the same for every scan.
  if (atEnd_) std::memset(data + end_, 0, kScanOverread);
  return true;
}

uint64_t TextReader::lineFeedsBetween(uint64_t from, uint64_t to) const {
  return countLineFeeds(textAt(from), static_cast<size_t>(to - from));
}

uint64_t TextReader::lineNumberAt(uint64_t offset) {
  if (offset < countedTo_) return lineFeeds_ - lineFeedsBetween(offset, countedTo_) + 1;
  lineFeeds_ += lineFeedsBetween(countedTo_, offset);
  countedTo_ = offset;
  return lineFeeds_ + 1;
}

std::string_view TextReader::lineHeadAt(uint64_t offset) const {
  const char* line = textAt(offset);
  return headOf(line, static_cast<size_t>(data_ + end_ - line), keep_);
}

std::string_view TextReader::lineHeadReadWholeAt(uint64_t offset) {
  const std::string_view head = lineHeadAt(offset);
  // What decides the head: its characters and the two after them (a
  // carriage return dropped before its line feed).
  if (offset >= readFrom_ || offset + head.size() + 2 <= readFrom_) return head;
  reread_.resize(keep_ + 1);
  const int64_t n = file_.readAt(offset, &reread_[0], reread_.size());
  // A read that ends before the blocks' reads got found the file cut since:
  // the reading ends there, as at a block that comes back short, and what
  // lies past the cut, now or written later, is no part of it. (Read up to
  // where they got, the reading ends as theirs did.)
  const uint64_t due = std::min<uint64_t>(reread_.size(), readOffset_ - offset);
  if (n < 0 || static_cast<uint64_t>(n) < due) {
    rereadEnd_ = n < 0 ? ReadEnd::kError : ReadEnd::kShrank;
    return {};
  }
  // The text ends where a 0x1A ended it before the file's end.
  return headOf(reread_.data(), static_cast<size_t>(n), keep_);
}

bool TextReader::startReadAhead(BlockScan aheadScan) {
  BlockLayout layout;
  layout.blockSize = blockSize_;
  layout.room = front_;
  layout.before = reach_ + 1;
  layout.overread = kScanOverread;
  layout.unscannedTail = kScanLookAhead;
  try {
    readAhead_ = std::make_unique<BlockReadAhead>(file_, layout, std::move(aheadScan), *pool_,
                                                  readThreads_);
  } catch (const std::bad_alloc&) {
    // Without memory for the blocks ahead, the reading goes one block
    // after the other, in a buffer of one block.
    readThreads_ = 0;
    buffer_ = AlignedBuffer(front_ + blockSize_ + kScanOverread, false);
    data_ = buffer_.data();
    return false;
  }
  return true;
}

void TextReader::queueAhead(const ScannedBlock& block, const BlockScan& tailScan) {
  const uint64_t start = origin_ + front_;
  if (aheadTail_ > 0 && !aheadTextEnd_) {
    LineTally tally;
    const size_t tailFrom = front_ - aheadTail_;
    const size_t count = tailScan(data_, tailFrom, front_, marks_.get(), &tally);
    ahead_.push_back({origin_ + tailFrom, true, tally});
    for (size_t i = 0; i < count; ++i) ahead_.push_back({origin_ + marks_[i], false, {}});
    aheadLineFeeds_ += tally.lineFeeds;
    if (count > 0 && data_[marks_[count - 1]] == kTextEnd) {
      aheadTextEnd_ = origin_ + marks_[count - 1];
    }
  }
  // Lines are numbered from the block's start, where the count before it
  // is known from the scans before. They count up to the text's end; from
  // there, while it waits to be handed on, the held text counts.
  countedTo_ = start;
  lineFeeds_ = aheadLineFeeds_;
  if (aheadTextEnd_) {
    lineFeeds_ += lineFeedsBetween(*aheadTextEnd_, start);
    return;
  }
  ahead_.push_back({start, true, block.tally});
  for (const uint32_t mark : block.marks) ahead_.push_back({block.origin + mark, false, {}});
  aheadLineFeeds_ += block.tally.lineFeeds;
  if (block.textEnds) aheadTextEnd_ = block.origin + block.marks.back();
  aheadTail_ = block.to - block.scannedTo;
}
