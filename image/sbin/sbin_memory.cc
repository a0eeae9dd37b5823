#include "image/sbin/sbin_memory.h"

#include "image/image_read.h"
#include "image/sbin/sbin_records.h"

namespace {

// The largest record whose bytes are copied, not referred to.
constexpr uint64_t kCopiedRecord = 512;

}  // namespace

ReadEnd sbinMemory(File& file, const ReadRequest& request, ImageMemory* memory) {
  ReadWindow window(file, kSbinWalkBlockSize, request.pool,
                    readAheadHelpers(request.pool, file.size(), request.readAheadFrom));
  MissedVersion missed;
  const auto take = [&](const SbinRecord& r) -> std::optional<ReadEnd> {
    // A small record's bytes are copied, so that a run of them is one piece
    // of the memory; a large one's are read from the file when asked for.
    if (r.dataLength > kCopiedRecord) {
      memory->addFileBytes(r.address, r.dataStart, r.dataLength);
      return std::nullopt;
    }
    const uint8_t* data;
    const ReadWindow::Status status =
        window.view(r.dataStart, static_cast<size_t>(r.dataLength), &data);
    if (status != ReadWindow::Status::kOk) return sbinReadEnd(status);
    memory->addBytes(r.address, data, static_cast<size_t>(r.dataLength));
    return std::nullopt;
  };
  const ReadEnd end = walkSbinRecords(file, window, &missed, take);
  if (missed.structureFault) memory->noteFault(*missed.structureFault);
  return end;
}
