#include "image/memory_reading.h"

#include <algorithm>
#include <memory>

#include "image/headers/header_scan.h"
#include "image/memory_digest.h"
#include "image/open_image.h"
#include "platform/disk.h"

namespace {

// The pool that scans the memory: the request's, for memory of a few
// blocks and more, when the request reads ahead on it.
WorkPool* scanPool(const ReadRequest& request, const ImageMemory& memory) {
  return request.pool != nullptr && memory.held() >= request.readAheadFrom ? request.pool
                                                                           : nullptr;
}

// Why the memory has no digest that stands for the file: a fault of the
// format's (a damaged line or structure, a CRC that does not hold, a cut
// record) or a record past 0xFFFFFFFF may leave out bytes the file means
// it to hold; "" when it has one. An empty file's is the digest of no byte.
std::string digestRefusal(const ImageMemory& memory, uint64_t fileSize) {
  if (fileSize == 0) return "";
  if (memory.fault()) return memory.fault()->text;
  if (memory.clipped()) return "a record holds bytes past 0xFFFFFFFF, which the memory leaves out";
  return "";
}

}  // namespace

MemoryReading readMemory(const std::string& name, Disk& disk, const ReadRequest& request,
                         MemoryWalk walk, const MemoryAsk& ask) {
  MemoryReading reading;
  std::unique_ptr<File> file = openImage(disk, name, &reading.read);
  if (!file) return reading;
  ImageMemory memory(*file, &disk);
  ReadEnd end = walk != nullptr ? walk(*file, request, &memory) : ReadEnd::kEnd;
  if (end == ReadEnd::kEnd) {
    const MemoryView view = memory.view();
    if (ask.headers) reading.headers = scanHeaders(view, scanPool(request, memory));
    if (ask.digest && !memory.failure()) {
      reading.noDigest = digestRefusal(memory, file->size());
      if (reading.noDigest.empty()) reading.sha256 = memoryDigest(view);
    }
    if (const auto failed = memory.failure()) end = *failed;
  }
  // A short read of the view's was at its reach; one of the walk's, within
  // the size at the open.
  const uint64_t readTo = memory.failure() ? memory.readTo() : file->size();
  endImageRead(end, *file, readTo, &reading.read);
  if (reading.read.result != ReadResult::kNoVersion) {
    reading.headers.clear();
    reading.sha256.reset();
    reading.noDigest.clear();
    return reading;
  }
  reading.fault = memory.fault();
  if (file->size() == 0) reading.fault = FormatFault{ReasonCode::kEmptyFile, "the file is empty"};
  return reading;
}
