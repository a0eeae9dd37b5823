// Reads and scans the blocks of a large text file on a few threads at once,
// ahead of the one reader that takes them in order: each block is scanned
// by the thread that copied it, while it is in that core's cache, so that
// both the copy and the scan of a large file run on several cores. The
// reader then looks only at the places the scans marked.
//
// Each block is read in one call, with the few characters before it that
// its scan looks back on (and, for a walk, the few after it that a view
// across its end needs). Reading ends at the first block that comes back
// short or fails, as it does one block after the other: no block after it
// is read. Memory stays bounded: two buffers for each thread and one for
// the reader, each one block and its margins. A thread copies into its own
// buffers only, which its core's cache then still holds.
#ifndef FWVER_IMAGE_BLOCK_READ_AHEAD_H_
#define FWVER_IMAGE_BLOCK_READ_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "image/candidate_scan.h"
#include "platform/block_memory.h"

class File;

// A candidate scan as candidate_scan.h describes it, safe to run on
// several threads at once.
using BlockScan =
    std::function<size_t(const char* text, size_t from, size_t end, uint32_t* marks,
                         LineTally* tally)>;

// One block as a thread read and scanned it.
struct ScannedBlock {
  char* text = nullptr;  // the characters from file offset `origin` on
  uint64_t origin = 0;   // modulo 2^64: the first block's lies before the file
  size_t from = 0;       // text[from, to): the block's own characters
  size_t to = 0;
  size_t held = 0;       // text[from, held): read, the block and what follows it
  size_t scannedTo = 0;  // text[from, scannedTo): scanned, all but the tail
  bool failed = false;       // its read failed
  bool outOfMemory = false;  // its marks found no memory
  bool last = false;         // the file ends in it
  std::vector<uint32_t> marks;  // in order; the text's end last, when it is there
  bool textEnds = false;
  LineTally tally;  // what the scan counted
};

// Where a block stands in its buffer, and what is read around it.
struct BlockLayout {
  size_t blockSize = 0;
  size_t room = 0;      // buffer bytes before the block, the reader's own
  size_t before = 0;    // the last of them, read with the block: the characters
                        // before it (a line feed and zeros before the file)
  size_t after = 0;     // characters after the block, read with it
  size_t overread = 0;  // zeros after the file's end, for a scan
  uint64_t base = 0;    // the file offset of the first block
  // The last characters of a block, but the file's last, that its scan
  // leaves to the reader: the marks there hang on the next block's first.
  size_t unscannedTail = 0;
};

class BlockReadAhead {
 public:
  // Block i holds the characters of `file` from layout.base + i *
  // blockSize on, as `layout` places them. Up to `threads` threads read
  // them and run `scan`, when there is one, over each block's own
  // characters; so does take, rather than wait.
  BlockReadAhead(File& file, const BlockLayout& layout, BlockScan scan, unsigned threads);
  // Stops, as stop does.
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  // Waits for block `index`, the one after the block last taken, and gives
  // it. It stays the reader's until given back.
  const ScannedBlock& take(uint64_t index);
  // Gives back block `index`, taken before: its buffer can take another.
  void giveBack(uint64_t index);

  // Reads no more blocks and waits for the threads to end their reads.
  void stop();

 private:
  // One buffer, the block it holds and who reads into it.
  struct Slot {
    enum class State { kFree, kReading, kRead, kHeld };
    Slot(char* text, unsigned owner) : text(text), owner(owner) {}
    char* text;      // in memory_
    unsigned owner;  // the thread that reads into it; kReader: take
    State state = State::kFree;
    uint64_t index = 0;  // of the block it holds, once read
    ScannedBlock block;
  };
  static constexpr unsigned kReader = ~0u;

  // Reads and scans blocks while there are buffers to take them, until
  // stopped; `owner` numbers the thread.
  void work(unsigned owner);
  // A free buffer of `owner`'s, when the file goes on. Every block read and
  // not given back has a buffer, so that a free one bounds the reading ahead.
  Slot* roomFor(unsigned owner);
  // Reads and scans the next block into `slot`, unlocking `lock` meanwhile.
  void readNext(Slot& slot, std::unique_lock<std::mutex>& lock);
  // Reads block `index` into `block` and scans it.
  void readBlock(uint64_t index, ScannedBlock& block);

  File& file_;
  const BlockLayout layout_;
  const BlockScan scan_;
  BlockMemory memory_;  // every buffer's
  std::vector<std::unique_ptr<Slot>> slots_;
  std::mutex mutex_;
  // For each thread: one of its buffers was given back, or stop.
  std::vector<std::unique_ptr<std::condition_variable>> roomMade_;
  std::condition_variable arrived_;  // a block was read
  uint64_t next_ = 0;  // the first block not yet being read
  bool ended_ = false;      // a block came back short or failed
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

#endif  // FWVER_IMAGE_BLOCK_READ_AHEAD_H_
