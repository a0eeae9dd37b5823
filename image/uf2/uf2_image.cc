// A UF2 image is a run of 512-byte blocks (uf2_block.h); a block's payload
// is a record at its target address. A small file is walked through a
// window of large reads, a block a view. A large one is read ahead on the
// run's threads, each of which checks the blocks it copied while its core's
// cache holds them and marks those that the reading must look at: a block
// that is none, and one whose record reaches a location or a version field.
#include "image/uf2/uf2_image.h"

#include <memory>
#include <new>

#include "image/open_image.h"
#include "image/record_taker.h"
#include "image/uf2/uf2_block.h"
#include "platform/disk.h"
#include "read/block_read_ahead.h"
#include "read/read_window.h"

namespace {

constexpr RecordLimit kBlockLimit = {"a UF2 block", kUf2MostPayload, kUf2MostPayload};
// The most a read of the window asks for: every block is read, and large
// reads cost fewer calls.
constexpr size_t kWalkBlockSize = 256 * 1024;
// The blocks read ahead: whole UF2 blocks, large enough that handing them
// between threads costs little.
constexpr size_t kAheadBlockSize = 1024 * 1024;

static_assert(kUf2BlockSize <= ReadWindow::kMostAheadView, "a block is one view of the window");
static_assert(kAheadBlockSize % kUf2BlockSize == 0, "blocks read ahead hold whole UF2 blocks");

// What one reading of the blocks has come to.
struct Walk {
  RecordTaker& taker;
  const std::optional<uint32_t>& family;
  bool anyCounted = false;  // a block was taken as a record
};

// Takes block `b` at `offset`, one that counts, as a record; true when the
// reading can stop.
bool takeBlock(const uint8_t* b, uint64_t offset, RecordTaker& taker) {
  const uint32_t address = uf2Address(b);
  const uint32_t size = uf2PayloadSize(b);
  const uint8_t* payload = b + kUf2PayloadAt;
  const RecordPosition at = RecordPosition::offset(offset);
  if (taker.byAddress()) {
    taker.fields().take(address, payload, size, [at] { return at; });
    return taker.fields().decided();
  }
  return taker.decide(address, size, payload, at, kBlockLimit);
}

// Looks at block `b` at `offset`: kStopped when its record decides the
// reading, kEnd when it is no UF2 block (noted), none while the walk goes
// on.
std::optional<ReadEnd> lookAt(const uint8_t* b, uint64_t offset, Walk& walk) {
  if (!isUf2Block(b)) {
    if (MissedVersion* missed = walk.taker.missed()) {
      missed->structureFault = FormatFault{ReasonCode::kDamagedStructure,
                                           uf2BlockFault(b, offset / kUf2BlockSize, offset)};
    }
    return ReadEnd::kEnd;
  }
  if (!countsAsRecord(b, walk.family)) return std::nullopt;
  walk.anyCounted = true;
  if (takeBlock(b, offset, walk.taker)) return ReadEnd::kStopped;
  return std::nullopt;
}

// The notes of a walk that went through the file's `length` bytes to
// `offset`, past its last whole block. A cut last block ended the reading
// as a damaged one does: it is told before what the blocks before it
// missed by, by either rule.
ReadEnd endOfBlocks(uint64_t offset, uint64_t length, const Walk& walk) {
  if (MissedVersion* missed = walk.taker.missed()) {
    if (offset < length) {
      missed->structureFault = FormatFault{ReasonCode::kCutRecord, cutRecordReason(offset)};
    }
    if (walk.family && !walk.anyCounted) {
      missed->fileFault = FormatFault{ReasonCode::kFamilyAbsent,
                                      "no block names the family " + addressText(*walk.family)};
    }
    missed->emptyFile = length == 0;
  }
  return ReadEnd::kEnd;
}

// Walks the blocks of `file` in file order through a window of large reads
// until a record decides the reading (kStopped), a block is no UF2 block
// or the file ends (kEnd), or a read fails.
ReadEnd walkThroughWindow(File& file, Walk& walk, uint64_t* readTo) {
  const uint64_t length = file.size();
  ReadWindow window(file, kWalkBlockSize);
  uint64_t offset = 0;
  for (; length - offset >= kUf2BlockSize; offset += kUf2BlockSize) {
    const uint8_t* b;
    const ReadWindow::Status status = window.view(offset, kUf2BlockSize, &b);
    *readTo = window.readTo();
    if (status != ReadWindow::Status::kOk) {
      // Views lie within the size at the open: one short found it shrunk.
      return status == ReadWindow::Status::kError ? ReadEnd::kError : ReadEnd::kShrank;
    }
    if (const auto end = lookAt(b, offset, walk)) return *end;
  }
  return endOfBlocks(offset, length, walk);
}

// The scan of a block read ahead: marks, in text[from, end), the UF2 block
// that is none (and no block after it) and each that counts and whose
// record reaches `span`; notes in the tally's recordLine that a block
// counts. Whole UF2 blocks only: the file's cut last one is the reader's.
BlockScan uf2BlockScan(AddressSpan span, std::optional<uint32_t> family) {
  return [span, family](const char* text, size_t from, size_t end, uint32_t* marks,
                        LineTally* tally) {
    size_t count = 0;
    for (size_t at = from; at + kUf2BlockSize <= end; at += kUf2BlockSize) {
      const auto b = reinterpret_cast<const uint8_t*>(text + at);
      if (!isUf2Block(b)) {
        marks[count++] = static_cast<uint32_t>(at);
        return count;
      }
      if (!countsAsRecord(b, family)) continue;
      tally->recordLine = true;
      if (span.reaches(uf2Address(b), uf2PayloadSize(b))) {
        marks[count++] = static_cast<uint32_t>(at);
      }
    }
    return count;
  };
}

// The same walk as walkThroughWindow with `helpers` tasks on the request's
// pool reading ahead and scanning (uf2BlockScan); the reading looks only at
// the blocks marked.
ReadEnd walkAhead(File& file, const ReadRequest& request, unsigned helpers, Walk& walk,
                  uint64_t* readTo) {
  const uint64_t length = file.size();
  BlockLayout layout;
  layout.blockSize = kAheadBlockSize;
  std::unique_ptr<BlockReadAhead> ahead;
  try {
    ahead = std::make_unique<BlockReadAhead>(
        file, layout, uf2BlockScan(AddressSpan(request.locations()), walk.family),
        *request.pool, helpers);
  } catch (const std::bad_alloc&) {
    // Without memory for the blocks ahead, the walk reads them itself.
    return walkThroughWindow(file, walk, readTo);
  }
  for (uint64_t index = 0;; ++index) {
    const ScannedBlock& block = ahead->take(index);
    if (index > 0) ahead->giveBack(index - 1);
    const uint64_t start = block.origin + block.from;
    *readTo = start + kAheadBlockSize;
    if (block.failed) return ReadEnd::kError;
    if (block.outOfMemory) throw std::bad_alloc();
    walk.anyCounted |= block.tally.recordLine;
    for (const uint32_t mark : block.marks) {
      const auto b = reinterpret_cast<const uint8_t*>(block.text + mark);
      if (const auto end = lookAt(b, block.origin + mark, walk)) return *end;
    }
    if (!block.last) continue;
    const uint64_t held = start + (block.to - block.from);
    if (held < length) return ReadEnd::kShrank;
    return endOfBlocks(held - held % kUf2BlockSize, length, walk);
  }
}

}  // namespace

ImageRead readUf2Image(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  RecordTaker taker(request, name, &read);
  Walk walk{taker, request.family};
  uint64_t readTo = 0;
  const unsigned helpers = readAheadHelpers(request.pool, file->size(), request.readAheadFrom);
  const ReadEnd end = helpers > 0 ? walkAhead(*file, request, helpers, walk, &readTo)
                                  : walkThroughWindow(*file, walk, &readTo);
  endImageRead(taker.conclude(end), *file, readTo, &read);
  return read;
}
