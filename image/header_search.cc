#include "image/header_search.h"

#include <algorithm>
#include <memory>

#include "image/headers/header_scan.h"
#include "image/open_image.h"
#include "platform/disk.h"

namespace {

// The pool that scans the memory: the request's, for memory of a few
// blocks and more, when the request reads ahead on it.
WorkPool* scanPool(const ReadRequest& request, const ImageMemory& memory) {
  return request.pool != nullptr && memory.held() >= request.readAheadFrom ? request.pool
                                                                           : nullptr;
}

}  // namespace

HeaderSearch searchHeaders(const std::string& name, Disk& disk, const ReadRequest& request,
                           MemoryWalk walk) {
  HeaderSearch search;
  std::unique_ptr<File> file = openImage(disk, name, &search.read);
  if (!file) return search;
  ImageMemory memory(*file, &disk);
  ReadEnd end = walk != nullptr ? walk(*file, request, &memory) : ReadEnd::kEnd;
  if (end == ReadEnd::kEnd) {
    search.headers = scanHeaders(memory.view(), scanPool(request, memory));
    if (const auto failed = memory.failure()) {
      end = *failed;
      search.headers.clear();
    }
  }
  // A short read of the scan's was at its reach; one of the walk's, within
  // the size at the open.
  const uint64_t readTo = memory.failure() ? memory.readTo() : file->size();
  endImageRead(end, *file, readTo, &search.read);
  if (search.read.result != ReadResult::kNoVersion) {
    search.headers.clear();
    return search;
  }
  search.fault = memory.fault();
  if (file->size() == 0) search.fault = FormatFault{ReasonCode::kEmptyFile, "the file is empty"};
  return search;
}
