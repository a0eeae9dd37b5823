#include "image/text_reader.h"

#include "platform/disk.h"

namespace {

constexpr size_t roundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

// A block no larger than the file needs: a small file is read whole by one
// short read, and its buffer stays small.
size_t blockSizeFor(const File& file, size_t blockSize) {
  if (file.size() >= blockSize) return blockSize;
  return std::min(blockSize, roundUp(static_cast<size_t>(file.size()) + 1, 4096));
}

}  // namespace

TextReader::TextReader(File& file, size_t keep, size_t reach, size_t blockSize)
    : file_(file), keep_(keep), reach_(reach),
      blockSize_(blockSizeFor(file, blockSize)),
      margin_(keep + 16),
      front_(roundUp(margin_ + reach, AlignedBuffer::kAlignment)),
      buffer_(front_ + blockSize_ + kScanOverread, false),
      begin_(front_), scan_(front_), end_(front_), origin_(0 - uint64_t{front_}) {}

bool TextReader::refill() {
  char* data = buffer_.data();
  const size_t keepFrom = scan_ - std::min(scan_ - begin_, reach_);
  const size_t kept = end_ - keepFrom;
  std::memmove(data + front_ - kept, data + keepFrom, kept);
  origin_ = origin_ + keepFrom - (front_ - kept);
  scan_ = front_ - (end_ - scan_);
  begin_ = front_ - kept;
  end_ = front_;
  // The block lands on a cache line, where the copy runs at full speed.
  const int64_t n = file_.readAt(readOffset_, data + front_, blockSize_);
  if (n < 0) return false;
  end_ += static_cast<size_t>(n);
  readOffset_ += static_cast<uint64_t>(n);
  // A read comes back short only at the end of the file, or of what is left
  // of a file that shrank.
  atEnd_ = static_cast<size_t>(n) < blockSize_;
  // What a scan reads past the end is then the same for every scan.
  if (atEnd_) std::memset(data + end_, 0, kScanOverread);
  return true;
}

size_t TextReader::lineScanEnd() {
  const char* data = buffer_.data();
  const void* mark = std::memchr(data + scan_, kTextEnd, end_ - scan_);
  if (mark == nullptr) return scanEnd();
  const size_t at = static_cast<size_t>(static_cast<const char*>(mark) - data);
  textEnd_ = origin_ + at;
  return at;
}

std::string_view TextReader::lineHeadAt(uint64_t offset) const {
  const char* line = textAt(offset);
  const size_t held = static_cast<size_t>(buffer_.data() + end_ - line);
  const size_t limit = std::min(keep_ + 1, held);
  size_t size = 0;
  while (size < limit && line[size] != '\n' && line[size] != kTextEnd) ++size;
  const bool lineFeed = size < limit && line[size] == '\n';
  if (lineFeed && size > 0 && line[size - 1] == '\r') --size;
  return std::string_view(line, std::min(size, keep_));
}
