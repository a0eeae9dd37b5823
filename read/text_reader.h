// Reads a file as text by the rules of a text-mode stream, once, a block at
// a time, without visiting every line: a line ends at a line feed; a
// carriage return directly before the line feed is dropped, any other
// stays; a byte 0x1A ends the text; the last line counts without a line
// feed. A candidate scan marks, a block at a time, the few places worth a
// look, and the caller reads only the lines around them; asked to, the
// reader also numbers those lines, from the line feeds that the scan counts.
//
// The reader keeps, around every mark, the `reach` characters before it and
// the `keep` characters of a line that starts there, so that a line that
// runs across blocks is seen whole. Memory stays bounded: one block and
// those margins. A large file can be read and scanned ahead on threads,
// several blocks at once (block_read_ahead.h); what onMark sees stays the
// same.
#ifndef FWVER_READ_TEXT_READER_H_
#define FWVER_READ_TEXT_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "read/aligned_buffer.h"
#include "read/block_read_ahead.h"
#include "read/candidate_scan.h"
#include "read/read_end.h"

class File;
class WorkPool;

class TextReader {
 public:
  // Large blocks take fewer reads; measured best at 1 MiB.
  static constexpr size_t kDefaultBlockSize = 1024 * 1024;

  // With `helpers` (readAheadHelpers), that many tasks on `pool` read and
  // scan blocks ahead.
  TextReader(File& file, size_t keep, size_t reach, size_t blockSize = kDefaultBlockSize,
             WorkPool* pool = nullptr, unsigned helpers = 0);

  // Calls `onMark(offset)` with the file offset of each place that `scan`
  // marks, in file order, until it returns true (kStopped), the text ends
  // (kEnd), a read fails (kError) or the file ends short of the size it had
  // at the open (kShrank). `scan(text, from, end, marks, tally)` works as
  // candidate_scan.h says; a reader with read threads runs it on them, so
  // that it must be safe to run on several threads at once. The reader is
  // spent afterwards.
  template <typename Scan, typename OnMark>
  ReadEnd forEachMark(Scan&& scan, OnMark&& onMark);
  // The same for a `scan` that is not safe to run on threads: they run
  // `aheadScan`, which marks what `scan` marks until onMark asks for a
  // rescan; from there on the reader scans with `scan` itself.
  template <typename Scan, typename OnMark>
  ReadEnd forEachMark(Scan&& scan, OnMark&& onMark, BlockScan aheadScan);

  // While onMark runs, for an offset from `reach` characters before the
  // mark up to the mark:

  // The characters from `offset` up to 16 past the mark, as they stand in
  // the file: they may run past the line's end, and past the text's end.
  // Before the file's first character stands a line feed, as if a line
  // ended there.
  const char* textAt(uint64_t offset) const { return data_ + indexOf(offset); }
  // The kept head of the line that starts at `offset`: at most `keep`
  // characters, up to its line feed (a carriage return before it dropped),
  // the first 0x1A or the file's end.
  std::string_view lineHeadAt(uint64_t offset) const;
  // The same head as one read gave it: the held one when one read gave all
  // of it, else the line read again in one read, so that a line that a
  // writer changed between two reads is never taken half of each. Empty
  // when that read fails, or ends before where the blocks' reads got (the
  // file cut since): the reading then ends there, kError or kShrank, once
  // onMark returns, whatever later lines hold.
  std::string_view lineHeadReadWholeAt(uint64_t offset);

  // The number, from 1, of the line that `offset` stands in, for a reader
  // that numbers lines with a scan that counts them.
  uint64_t lineNumberAt(uint64_t offset);

  // Once forEachMark has ended at a 0x1A: that byte's file offset.
  std::optional<uint64_t> textEnd() const { return textEnd_; }

  // While onMark runs: once it returns, the scan goes on from the place
  // after the mark, so that a scan whose pattern onMark changed sees the
  // rest of the text with it. Not for a reader with read threads.
  void rescanAfterMark() { rescan_ = true; }

  // What the scan counted of the places it went over.
  const LineTally& tally() const { return scanned_; }

  // The bytes of the file read so far.
  uint64_t bytesRead() const { return readOffset_; }

 private:
  // Marks are written a batch at a time.
  static constexpr size_t kMarkBatch = 4096;

  size_t indexOf(uint64_t offset) const { return static_cast<size_t>(offset - origin_); }
  // Keeps what later places can look back on and what is not yet scanned,
  // and reads the next block behind it; false when the read fails.
  bool refill();
  // Where this block's scan ends: every place before it can be looked at
  // with what the buffer holds.
  size_t scanEnd() const {
    return atEnd_ ? end_ : std::max(scan_, end_ - std::min(end_, margin_));
  }
  // The line feeds in the held text from file offset `from` up to `to`.
  uint64_t lineFeedsBetween(uint64_t from, uint64_t to) const;
  // Scans the held text from scan_ up to `end`, a batch at a time, and
  // hands onMark the marks; how the reading ended, when it ended there.
  template <typename Scan, typename OnMark>
  std::optional<ReadEnd> scanHeld(Scan& scan, OnMark& onMark, size_t end);
  // Makes the scan go on from `next`, what was counted beyond it undone.
  void rescanFrom(size_t next) {
    rescan_ = false;
    scanned_.lineFeeds = lineNumberAt(origin_ + next) - 1;
    scan_ = next;
  }
  // forEachMark on read threads: the blocks in order, and their marks,
  // each handed on once what a look at it needs is held, as when reading
  // one block after the other.
  template <typename Scan, typename OnMark>
  ReadEnd forEachMarkAhead(Scan& scan, OnMark& onMark, BlockScan aheadScan);
  // Starts the threads that read the blocks ahead and run `aheadScan`, when
  // there is one, over them; false, the reading then one block after the
  // other in a buffer of one block, when there is no memory for them.
  bool startReadAhead(BlockScan aheadScan);
  // Takes block `index` from the threads and hands on its marks, or scans
  // it itself once `*ownScan`; how the reading ended, when it did there.
  template <typename Scan, typename OnMark>
  std::optional<ReadEnd> takeAhead(uint64_t index, Scan& scan, OnMark& onMark, bool* ownScan);
  // Hands on the threads' marks of the blocks taken that lie before the
  // held text's scan end `end`; the rest wait for the next block. How the
  // reading ended, when it did; false in `*rescanned` unless onMark asked
  // for a rescan, which the reader then does itself from scan_.
  template <typename OnMark>
  std::optional<ReadEnd> handOnAhead(size_t end, OnMark& onMark, bool* rescanned);
  // Moves what later places can look back on and what is not yet scanned
  // to just before front_ in `buffer` (which may be data_), which then
  // holds the text, up to front_.
  void keepInto(char* buffer);
  // While the file's start is held, puts a line feed before it, and
  // nothing before that a look back could take for text.
  void markFileStart();
  // Makes `block` the text held after what is kept of the text before, as
  // refill does with a block it reads.
  void holdAhead(const ScannedBlock& block);
  // Queues the marks of the held `block` and, scanned by `tailScan` now
  // that what follows it is held, those of the tail of the block before;
  // and numbers lines from the block's start.
  void queueAhead(const ScannedBlock& block, const BlockScan& tailScan);
  // How the reading ended at the file's end: short of its size at the
  // open, or there.
  ReadEnd readEnd() const { return readOffset_ < fileSize_ ? ReadEnd::kShrank : ReadEnd::kEnd; }

  File& file_;
  const uint64_t fileSize_;  // at the open
  const size_t keep_;
  const size_t reach_;
  const size_t blockSize_;
  const size_t margin_;  // characters after a place that a look can need
  const size_t front_;   // room before the block for what is kept
  WorkPool* pool_;
  unsigned readThreads_;  // helpers; none once the blocks ahead find no memory
  // The block being scanned is in buffer_, or with read threads, in a
  // buffer of the read-ahead's, and between two blocks what is kept of
  // them in buffer_; data_ is its start.
  AlignedBuffer buffer_;
  char* data_;
  std::unique_ptr<BlockReadAhead> readAhead_;
  // Read ahead: the threads' marks not yet handed on, in file order, each
  // block's count of lines before its marks; and the line feeds of the
  // blocks taken.
  struct AheadMark {
    uint64_t offset;
    bool blockStart;  // not a mark: the start of a block, whose count this is
    LineTally tally;
  };
  std::deque<AheadMark> ahead_;
  uint64_t aheadLineFeeds_ = 0;           // before the held block, up to the text's end
  std::optional<uint64_t> aheadTextEnd_;  // the first that a block's scan found
  size_t aheadTail_ = 0;                  // of the held block, left unscanned
  size_t begin_;  // the first character held
  size_t scan_;   // the next place to scan
  size_t end_;    // past the last character held
  uint64_t origin_;  // the file offset of the buffer's start, modulo 2^64
  uint64_t readOffset_ = 0;
  uint64_t readFrom_ = 0;  // where the read of the held block began
  std::string reread_;     // a line head read again whole
  std::optional<ReadEnd> rereadEnd_;  // how a read again ended the reading
  bool atEnd_ = false;  // the file's end is in the buffer
  std::optional<uint64_t> textEnd_;
  // Numbering lines: the line feeds before the scan's place, as the scan
  // counted them, and before file offset countedTo_, where lineNumberAt
  // last counted to.
  LineTally scanned_;
  uint64_t countedTo_ = 0;
  uint64_t lineFeeds_ = 0;
  bool rescan_ = false;
  std::unique_ptr<uint32_t[]> marks_;  // a batch's, kMarkBatch + kMarkSlack
};

template <typename Scan, typename OnMark>
ReadEnd TextReader::forEachMark(Scan&& scan, OnMark&& onMark) {
  if (readThreads_ > 0) return forEachMarkAhead(scan, onMark, scan);
  for (;;) {
    if (!refill()) return ReadEnd::kError;
    if (const auto end = scanHeld(scan, onMark, scanEnd())) return *end;
    if (atEnd_) return readEnd();
  }
}

template <typename Scan, typename OnMark>
ReadEnd TextReader::forEachMark(Scan&& scan, OnMark&& onMark, BlockScan aheadScan) {
  if (readThreads_ > 0) return forEachMarkAhead(scan, onMark, std::move(aheadScan));
  return forEachMark(scan, onMark);
}

template <typename Scan, typename OnMark>
std::optional<ReadEnd> TextReader::scanHeld(Scan& scan, OnMark& onMark, size_t end) {
  while (scan_ < end) {
    // Batches after the first start on a cache line.
    const size_t batchEnd = std::min(end, (scan_ + kMarkBatch) & ~size_t{63});
    // Lines are numbered from the batch's start, where the count before
    // it is known.
    const size_t batchStart = scan_;
    countedTo_ = origin_ + scan_;
    lineFeeds_ = scanned_.lineFeeds;
    size_t count = scan(data_, scan_, batchEnd, marks_.get(), &scanned_);
    // Only the last mark can be the text's end.
    const bool textEnds = count > 0 && data_[marks_[count - 1]] == kTextEnd;
    count -= textEnds;
    for (size_t i = 0; i < count; ++i) {
      const bool stopped = onMark(origin_ + marks_[i]);
      if (rereadEnd_) return *rereadEnd_;
      if (stopped) return ReadEnd::kStopped;
      if (rescan_) {
        // The batch is scanned again from after the mark; what the first
        // scan counted beyond it is counted again.
        rescanFrom(marks_[i] + 1);
        break;
      }
    }
    if (scan_ != batchStart) continue;
    if (textEnds) {
      textEnd_ = origin_ + marks_[count];
      return ReadEnd::kEnd;
    }
    scan_ = batchEnd;
  }
  return std::nullopt;
}

template <typename Scan, typename OnMark>
ReadEnd TextReader::forEachMarkAhead(Scan& scan, OnMark& onMark, BlockScan aheadScan) {
  // After a rescan the reader scans each block itself: the threads' marks
  // are those of the pattern before it. So it does with blocks smaller than
  // what decides a mark, whose tails the next block could not settle.
  bool ownScan = blockSize_ < kScanLookAhead;
  if (!startReadAhead(ownScan ? BlockScan() : std::move(aheadScan))) {
    return forEachMark(scan, onMark);
  }
  // The threads end with the reading; the last block stays held.
  struct Stop {
    BlockReadAhead& readAhead;
    ~Stop() { readAhead.stop(); }
  } stop{*readAhead_};
  for (uint64_t index = 0;; ++index) {
    if (const auto ended = takeAhead(index, scan, onMark, &ownScan)) return *ended;
  }
}

template <typename Scan, typename OnMark>
std::optional<ReadEnd> TextReader::takeAhead(uint64_t index, Scan& scan, OnMark& onMark,
                                             bool* ownScan) {
  const ScannedBlock& block = readAhead_->take(index);
  if (block.failed) return ReadEnd::kError;
  if (block.outOfMemory) throw std::bad_alloc();
  if (block.failure) std::rethrow_exception(block.failure);
  holdAhead(block);
  if (!*ownScan) {
    // Once a block: a call through a function is nothing beside its scan.
    queueAhead(block, [&scan](const char* text, size_t from, size_t end, uint32_t* marks,
                              LineTally* tally) { return scan(text, from, end, marks, tally); });
  }
  const size_t end = scanEnd();
  if (!*ownScan) {
    if (const auto ended = handOnAhead(end, onMark, ownScan)) return *ended;
  }
  if (*ownScan) {
    if (const auto ended = scanHeld(scan, onMark, end)) return *ended;
  }
  if (atEnd_) return readEnd();
  // What the next block keeps of this one moves to buffer_, and the block
  // goes back before the next is waited for, so that a helper that has
  // read its blocks ahead has room to read on meanwhile.
  keepInto(buffer_.data());
  readAhead_->giveBack(index);
  return std::nullopt;
}

template <typename OnMark>
std::optional<ReadEnd> TextReader::handOnAhead(size_t end, OnMark& onMark, bool* rescanned) {
  const uint64_t limit = origin_ + end;
  while (!ahead_.empty() && ahead_.front().offset < limit) {
    const AheadMark next = ahead_.front();
    ahead_.pop_front();
    if (next.blockStart) {
      scanned_.lineFeeds += next.tally.lineFeeds;
      scanned_.recordLine |= next.tally.recordLine;
      continue;
    }
    // Only a block's last mark can be the text's end.
    if (*textAt(next.offset) == kTextEnd) {
      textEnd_ = next.offset;
      return ReadEnd::kEnd;
    }
    const bool stopped = onMark(next.offset);
    if (rereadEnd_) return *rereadEnd_;
    if (stopped) return ReadEnd::kStopped;
    if (rescan_) {
      ahead_.clear();
      rescanFrom(indexOf(next.offset) + 1);
      *rescanned = true;
      return std::nullopt;
    }
  }
  // What is kept for the next block starts where the marks still to be
  // handed on, or the tail still to be scanned, need.
  scan_ = std::min(end, end_ - std::min(end_, aheadTail_));
  return std::nullopt;
}

#endif  // FWVER_READ_TEXT_READER_H_
