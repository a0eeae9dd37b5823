#include "image/sbin/sbin_memory.h"

#include "image/image_read.h"
#include "image/sbin/sbin_records.h"

ReadEnd sbinMemory(File& file, const ReadRequest& request, ImageMemory* memory) {
  ReadWindow window(file, kSbinWalkBlockSize, request.pool,
                    readAheadHelpers(request.pool, file.size(), request.readAheadFrom));
  return walkSbinRecords(file, window, nullptr, [memory](const SbinRecord& r) {
    memory->addFileBytes(r.address, r.dataStart, r.dataLength);
    return std::optional<ReadEnd>();
  });
}
