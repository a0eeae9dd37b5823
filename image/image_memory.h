// An image's memory as its records lay it out, for the readings that need
// all of it (the header scan): each byte held by the first record, in the
// order the records are given, that holds it, and no byte past 0xFFFFFFFF,
// as a reading by address sees the image. Bytes that stand in the file as
// they are (binary formats) are referred to, not copied; decoded bytes
// (text formats) are kept.
#ifndef FWVER_IMAGE_IMAGE_MEMORY_H_
#define FWVER_IMAGE_IMAGE_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "image/headers/memory_view.h"
#include "image/missed_version.h"
#include "image/kept_bytes.h"
#include "read/read_end.h"

class Disk;
class File;
struct ReadRequest;

class ImageMemory {
 public:
  // Decoded bytes past a bound go to a scratch file of `disk`'s, when given.
  explicit ImageMemory(File& file, Disk* disk = nullptr) : file_(file), kept_(disk) {}
  ImageMemory(const ImageMemory&) = delete;
  ImageMemory& operator=(const ImageMemory&) = delete;

  // The `size` bytes at `offset` in the file stand at `address`.
  void addFileBytes(uint64_t address, uint64_t offset, uint64_t size);
  // The `size` bytes at `data`, decoded from a record, stand at `address`.
  void addBytes(uint64_t address, const uint8_t* data, size_t size);

  // Why the walk ended before the file's end, or gave nothing: a fault of
  // the format's own (a damaged structure, a CRC that does not hold), as
  // the readers word it; the first noted is kept.
  void noteFault(FormatFault fault) {
    if (!fault_) fault_ = std::move(fault);
  }
  const std::optional<FormatFault>& fault() const { return fault_; }
  // Whether a record held bytes at or past 2^32, which the memory leaves
  // out.
  bool clipped() const { return clipped_; }

  // Forgets every record given: the file holds no image after all.
  void clear() {
    pieces_.clear();
    covered_.clear();
    kept_.clear();
    held_ = 0;
  }

  // How many bytes the memory holds.
  uint64_t held() const { return held_; }

  // The memory as the recognisers read it, once every record is given;
  // its reads are safe from several threads at once. A read of bytes that
  // the file no longer gives answers false and is kept for failure().
  MemoryView view();

  // How the view's reads of the file ended, when one failed or fell short.
  // A failed write or read of the scratch file is a failed read too.
  std::optional<ReadEnd> failure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }
  // The highest end of a file read the view made, for the result of a cut.
  uint64_t readTo() const { return readTo_.load(); }

 private:
  // Bytes from `start` (the key) to `end`, from the file at `from`, or
  // from kept_ at `from`.
  struct Piece {
    uint64_t end = 0;
    bool inFile = false;
    uint64_t from = 0;
  };

  // Adds the bytes at `address`..`end` from `from` where no piece holds them.
  void add(uint64_t address, uint64_t end, bool inFile, uint64_t from);
  // Places one piece that no other overlaps, joined to the one before
  // when it carries on from it.
  void place(uint64_t start, const Piece& piece);
  // Copies `size` bytes at `address`, all in pieces, into `buffer`.
  bool read(uint64_t address, uint8_t* buffer, size_t size);

  File& file_;
  std::map<uint64_t, Piece> pieces_;
  // The runs of addresses that the pieces hold, from a run's start (the
  // key) to its end, runs that touch joined: the view's spans.
  std::map<uint64_t, uint64_t> covered_;
  uint64_t held_ = 0;  // the bytes of every piece
  KeptBytes kept_;
  // Noted by the view's reads, from any thread.
  void fail(ReadEnd end);
  void readUpTo(uint64_t end);

  mutable std::mutex mutex_;  // guards failure_
  std::optional<ReadEnd> failure_;
  std::atomic<uint64_t> readTo_{0};
  std::optional<FormatFault> fault_;
  bool clipped_ = false;
};

// Gives every record of one format's open file to `memory`, in the order
// that a reading by address takes them (file order; ELF: load-address
// order, ties in table order): only the bytes that such a reading finds in
// records, a damaged or refused record passed over as that reading passes
// it. kEnd at the file's (or its text's) end; kError or kShrank as a
// reader's reading ends on a failed or short read.
using MemoryWalk = ReadEnd (*)(File& file, const ReadRequest& request, ImageMemory* memory);

#endif  // FWVER_IMAGE_IMAGE_MEMORY_H_
