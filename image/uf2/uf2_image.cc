// A UF2 image is a run of 512-byte blocks, each:
//   +0   4 bytes  start magic 0x0A324655, little-endian
//   +4   4 bytes  start magic 0x9E5D5157
//   +8   4 bytes  flags (0x1: not main flash; 0x2000: +28 is a family ID)
//   +12  4 bytes  target address
//   +16  4 bytes  payload size, at most 476
//   +20  4 bytes  block number; +24 4 bytes: block count
//   +28  4 bytes  family ID, file size or 0, by the flags
//   +32  476 bytes  payload (its first `payload size` bytes count)
//   +508 4 bytes  end magic 0x0AB16F30
// A block's payload is a record at its target address. The walk reads the
// file through a window of large reads, a block in one view.
#include "image/uf2/uf2_image.h"

#include <memory>

#include "image/little_endian.h"
#include "image/open_image.h"
#include "image/record_taker.h"
#include "platform/disk.h"
#include "read/read_window.h"

namespace {

constexpr uint64_t kBlockSize = 512;
constexpr uint32_t kStartMagic0 = 0x0A324655;
constexpr uint32_t kStartMagic1 = 0x9E5D5157;
constexpr uint32_t kEndMagic = 0x0AB16F30;
constexpr uint32_t kNotMainFlash = 0x1;
constexpr uint32_t kFamilyIdPresent = 0x2000;
constexpr uint32_t kMostPayload = 476;
constexpr size_t kPayloadAt = 32;
constexpr RecordLimit kBlockLimit = {"a UF2 block", kMostPayload, kMostPayload};
// The most a read of the walk asks for: every block is read, and large
// reads cost fewer calls.
constexpr size_t kWalkBlockSize = 256 * 1024;

static_assert(kBlockSize <= ReadWindow::kMostAheadView, "a block is one view of the window");

// Whether the 512 bytes at `b` are a UF2 block: its magics, and a payload
// that fits.
bool isBlock(const uint8_t* b) {
  return littleEndian32(b) == kStartMagic0 && littleEndian32(b + 4) == kStartMagic1 &&
         littleEndian32(b + 508) == kEndMagic && littleEndian32(b + 16) <= kMostPayload;
}

// Why the 512 bytes at `b`, block `index` of the file at `offset`, are no
// UF2 block.
std::string blockFault(const uint8_t* b, uint64_t index, uint64_t offset) {
  const std::string block =
      "block " + std::to_string(index) + " (offset " + std::to_string(offset) + ")";
  if (littleEndian32(b) != kStartMagic0 || littleEndian32(b + 4) != kStartMagic1) {
    return block + " does not start with the UF2 magic numbers";
  }
  if (littleEndian32(b + 508) != kEndMagic) {
    return block + " does not end with the UF2 end magic number";
  }
  return block + " claims " + std::to_string(littleEndian32(b + 16)) +
         " payload bytes; a UF2 block holds at most 476";
}

// Whether the walk takes block `b` as a record: one for main flash and,
// read for one family, one that names it.
bool counts(const uint8_t* b, const std::optional<uint32_t>& family) {
  const uint32_t flags = littleEndian32(b + 8);
  if (flags & kNotMainFlash) return false;
  return !family || ((flags & kFamilyIdPresent) && littleEndian32(b + 28) == *family);
}

// A view that failed is an error; the walk asks only for bytes within the
// size at the open, so one that came back short found the file shrunk.
ReadEnd endOf(ReadWindow::Status status) {
  return status == ReadWindow::Status::kError ? ReadEnd::kError : ReadEnd::kShrank;
}

// Gives the payload of block `b` at `offset` to `taker`; true when the
// reading can stop.
bool takeBlock(const uint8_t* b, uint64_t offset, RecordTaker& taker) {
  const uint32_t address = littleEndian32(b + 12);
  const uint32_t size = littleEndian32(b + 16);
  const uint8_t* payload = b + kPayloadAt;
  const RecordPosition at = RecordPosition::offset(offset);
  if (taker.byAddress()) {
    taker.fields().take(address, payload, size, [at] { return at; });
    return taker.fields().decided();
  }
  return taker.decide(address, size, payload, at, kBlockLimit);
}

// Walks the blocks of `file` through `window` in file order until a record
// decides the reading (kStopped), a block is no UF2 block or the file ends
// (kEnd), or a read fails.
ReadEnd walkBlocks(File& file, ReadWindow& window, const std::optional<uint32_t>& family,
                   RecordTaker& taker) {
  const uint64_t length = file.size();
  MissedVersion* const missed = taker.missed();
  uint64_t offset = 0;
  bool anyCounted = false;
  for (uint64_t index = 0; length - offset >= kBlockSize; ++index, offset += kBlockSize) {
    const uint8_t* b;
    const ReadWindow::Status status = window.view(offset, kBlockSize, &b);
    if (status != ReadWindow::Status::kOk) return endOf(status);
    if (!isBlock(b)) {
      if (missed) missed->formatFault = blockFault(b, index, offset);
      return ReadEnd::kEnd;
    }
    if (!counts(b, family)) continue;
    anyCounted = true;
    if (takeBlock(b, offset, taker)) return ReadEnd::kStopped;
  }
  if (missed) {
    if (offset < length) missed->cutRecord = offset;
    if (family && !anyCounted) missed->absentFamily = family;
    missed->emptyFile = length == 0;
  }
  return ReadEnd::kEnd;
}

}  // namespace

bool looksLikeUf2(const uint8_t* head, size_t n) {
  return n >= 8 && littleEndian32(head) == kStartMagic0 && littleEndian32(head + 4) == kStartMagic1;
}

ImageRead readUf2Image(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  RecordTaker taker(request, name, &read);
  ReadWindow window(*file, kWalkBlockSize, request.pool,
                    readAheadHelpers(request.pool, file->size(), request.readAheadFrom));
  const ReadEnd end = taker.conclude(walkBlocks(*file, window, request.family, taker));
  endImageRead(end, *file, window.readTo(), &read);
  return read;
}
