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
    if (!isUf2Block(b)) return ReadEnd::kEnd;
    if (!countsAsRecord(b, request.family)) continue;
    memory->addFileBytes(uf2Address(b), offset + kUf2PayloadAt, uf2PayloadSize(b));
  }
  return ReadEnd::kEnd;
}
