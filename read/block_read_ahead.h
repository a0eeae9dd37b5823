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
// is read. Memory stays bounded: two buffers for each helper and one for
// the reader, each one block and its margins. The threads are the run's
// pool's: a reading posts tasks to it and makes none of its own.
#ifndef FWVER_READ_BLOCK_READ_AHEAD_H_
#define FWVER_READ_BLOCK_READ_AHEAD_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "read/candidate_scan.h"
#include "platform/block_memory.h"

class WorkPool;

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
  std::exception_ptr failure;  // its scan threw for another reason: a fault of fwver's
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
  // Blocks below it may be read ahead until setReach says otherwise.
  uint64_t reach = UINT64_MAX;
};

// A file this large gains from reading ahead: below it, handing blocks
// between threads costs more than the reading takes.
constexpr uint64_t kReadAheadFromBytes = uint64_t{8} << 20;

// How many of the pool's threads may read one file of `fileSize` bytes
// ahead: those spare now, none below `fromBytes` or without a pool.
unsigned readAheadHelpers(WorkPool* pool, uint64_t fileSize,
                          uint64_t fromBytes = kReadAheadFromBytes);

class BlockReadAhead {
 public:
  // More threads than this for one file copy no faster: the memory's
  // bandwidth is spent.
  static constexpr unsigned kMostHelpers = 6;

  // Block i holds the characters of `file` from layout.base + i *
  // blockSize on, as `layout` places them. Up to `helpers` tasks on `pool`
  // read them and run `scan`, when there is one, over each block's own
  // characters; so does take, rather than wait. Each helper and the
  // reader have two buffers: at most two blocks a thread are read beyond
  // the one the reader holds.
  BlockReadAhead(File& file, const BlockLayout& layout, BlockScan scan, WorkPool& pool,
                 unsigned helpers);
  // Stops, as stop does.
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  // Waits for block `index`, the one after the block last taken, and gives
  // it. It stays the reader's until given back.
  const ScannedBlock& take(uint64_t index);
  // Gives back block `index`, taken before: its buffer can take another.
  void giveBack(uint64_t index);
  // Lets blocks below `blocks` be read ahead (a walk widens it as it goes
  // on); without a call, every block may be.
  void setReach(uint64_t blocks);

  // Reads no more blocks and waits for the reads in flight to end.
  void stop();

 private:
  // One buffer and the block it holds.
  struct Slot {
    enum class State { kFree, kReading, kRead, kHeld };
    char* text;  // in memory_
    // Who reads into it: a helper, or the reader (kReader). A helper copies
    // into its own buffers only, which its core's cache then still holds.
    unsigned owner = 0;
    std::unique_ptr<uint32_t[]> marks;  // a scan's batch of marks
    State state = State::kFree;
    uint64_t index = 0;  // of the block it holds, once read
    ScannedBlock block;
  };
  // What the tasks on the pool share with the reading; it outlives the
  // reading for tasks that run after it ended.
  struct Control {
    std::mutex mutex;  // guards this and every member of the reading
    std::condition_variable arrived;  // a block was read, or a task left
    // For each helper: one of its buffers was given back, the reach
    // widened, or the reading ended.
    std::vector<std::condition_variable> room;
    explicit Control(unsigned helpers) : room(helpers) {}
    bool stopped = false;
    unsigned inside = 0;  // tasks at work on the reading
    // Counts every change a waiter may wait for, so that a waiter can spin
    // a little before it sleeps: a block takes about as long to read as a
    // thread takes to wake.
    std::atomic<uint64_t> changes{0};
  };

  // The task of helper `owner`: reads and scans blocks into its buffers
  // while the reading goes on.
  static void help(const std::shared_ptr<Control>& control, BlockReadAhead* self,
                   unsigned owner);
  // Queues the helpers' tasks; the buffers of one that cannot be queued
  // go to the reader.
  void postHelpers();
  // A free buffer of `owner`'s, while the file goes on within the reach.
  Slot* room(unsigned owner);
  // Reads and scans the next block into `slot`, unlocking `lock` meanwhile.
  void readNext(Slot& slot, std::unique_lock<std::mutex>& lock);
  // Reads block `index` into `slot` and scans it.
  void readBlock(uint64_t index, Slot& slot);
  // Runs the scan over the block `slot` holds, marks and all.
  void scanBlock(Slot& slot);

  File& file_;
  const BlockLayout layout_;
  const BlockScan scan_;
  WorkPool& pool_;
  const unsigned helpers_;
  BlockMemory memory_;  // every buffer's
  std::vector<Slot> slots_;
  std::shared_ptr<Control> control_;
  static constexpr unsigned kReader = ~0u;

  // Wakes every helper that waits for room.
  void wakeHelpers();
  // Waits on `wake` for a change, spinning a while first.
  static void waitForChange(Control& control, std::condition_variable& wake,
                            std::unique_lock<std::mutex>& lock);
  uint64_t next_ = 0;    // the first block not yet being read
  uint64_t reach_;
  bool ended_ = false;   // a block came back short or failed
};

#endif  // FWVER_READ_BLOCK_READ_AHEAD_H_
