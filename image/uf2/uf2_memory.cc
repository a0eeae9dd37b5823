#include "image/uf2/uf2_memory.h"

#include "image/image_read.h"
#include "image/uf2/uf2_block.h"
#include "platform/disk.h"
#include "read/read_window.h"

namespace {

// Large reads: the walk looks at every block.
constexpr size_t kWalkReadSize = 256 * 1024;

}  // namespace

ReadEnd uf2Memory(File& file, const ReadRequest& request, ImageMemory* memory) {
  const uint64_t length = file.size();
  ReadWindow window(file, kWalkReadSize);
  for (uint64_t offset = 0; length - offset >= kUf2BlockSize; offset += kUf2BlockSize) {
    const uint8_t* b;
    const ReadWindow::Status status = window.view(offset, kUf2BlockSize, &b);
    if (status != ReadWindow::Status::kOk) {
      return status == ReadWindow::Status::kError ? ReadEnd::kError : ReadEnd::kShrank;
    }
    if (!isUf2Block(b)) {
      memory->noteFault(FormatFault{ReasonCode::kDamagedStructure,
                                    uf2BlockFault(b, offset / kUf2BlockSize, offset)});
      return ReadEnd::kEnd;
    }
    if (!countsAsRecord(b, request.family)) continue;
    // Copied: the payloads of a run of blocks are then one piece of the
    // memory, where the blocks' headers part them in the file.
    memory->addBytes(uf2Address(b), b + kUf2PayloadAt, uf2PayloadSize(b));
  }
  if (length % kUf2BlockSize != 0) {
    const uint64_t cut = length - length % kUf2BlockSize;
    memory->noteFault(FormatFault{ReasonCode::kCutRecord, cutRecordReason(cut)});
  }
  return ReadEnd::kEnd;
}
