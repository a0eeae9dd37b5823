#include "image/text_line_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/disk.h"

namespace {

constexpr char kTextEnd = 0x1A;

}  // namespace

TextLineReader::TextLineReader(File& file, size_t keep, size_t blockSize)
    : file_(file), keep_(keep), blockSize_(blockSize),
      block_(blockSize + kChunk, true) {}

bool TextLineReader::refill() {
  end_ = 0;
  if (noMoreBlocks_) return true;
  const int64_t n = file_.readAt(fileOffset_, block_.data(), blockSize_);
  if (n < 0) return false;
  end_ = static_cast<size_t>(n);
  const uint64_t blockStart = fileOffset_;
  fileOffset_ += end_;
  // A read comes back short only at the end of the file.
  noMoreBlocks_ = end_ < blockSize_;
  if (const void* mark = std::memchr(block_.data(), kTextEnd, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(mark) - block_.data());
    textEnd_ = blockStart + end_;
    noMoreBlocks_ = true;
  }
  return true;
}

void TextLineReader::carry(const char* piece, size_t size) {
  if (carriedTotal_ == 0) carried_.clear();
  carried_.append(piece, std::min(size, keep_ - carried_.size()));
  carriedTotal_ += size;
  if (size > 0) carriedLast_ = piece[size - 1];
}

std::string_view TextLineReader::finishCarried(bool endedByLineFeed) {
  uint64_t total = carriedTotal_;
  if (endedByLineFeed && carriedLast_ == '\r') --total;
  carriedTotal_ = 0;
  return std::string_view(carried_).substr(
      0, static_cast<size_t>(std::min<uint64_t>(total, keep_)));
}

bool TextLineReader::endCarriedLine(size_t* next, std::string_view* head) {
  const char* data = block_.data();
  const auto* lineFeed = static_cast<const char*>(std::memchr(data, '\n', end_));
  if (lineFeed == nullptr) {
    carry(data, end_);
    *next = end_;
    return false;
  }
  const size_t size = static_cast<size_t>(lineFeed - data);
  carry(data, size);
  *head = finishCarried(true);
  *next = size + 1;
  return true;
}
