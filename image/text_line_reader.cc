#include "image/text_line_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/disk.h"

namespace {

constexpr char kTextEnd = 0x1A;

}  // namespace

TextLineReader::TextLineReader(File& file, size_t keep, size_t blockSize)
    : file_(file), keep_(keep), block_(blockSize) {}

TextLineReader::Status TextLineReader::next(std::string_view* head) {
  for (;;) {
    if (position_ < end_) {
      const char* begin = block_.data() + position_;
      const size_t available = end_ - position_;
      const auto* lineFeed =
          static_cast<const char*>(std::memchr(begin, '\n', available));
      if (lineFeed != nullptr) {
        const size_t size = static_cast<size_t>(lineFeed - begin);
        position_ += size + 1;
        if (carriedTotal_ == 0) {  // the whole line lies in this block
          *head = finishLine({begin, std::min(size, keep_)}, size,
                             size > 0 ? begin[size - 1] : 0, true);
          return Status::kLine;
        }
        carry(begin, size);
        *head = finishLine(carried_, carriedTotal_, carriedLast_, true);
        carriedTotal_ = 0;
        return Status::kLine;
      }
      carry(begin, available);
      position_ = end_;
    }
    if (noMoreBlocks_) {
      if (carriedTotal_ == 0) return Status::kEnd;
      *head = finishLine(carried_, carriedTotal_, carriedLast_, false);
      carriedTotal_ = 0;
      return Status::kLine;
    }
    if (!refill()) return Status::kError;
  }
}

bool TextLineReader::refill() {
  const int64_t n = file_.readAt(fileOffset_, block_.data(), block_.size());
  if (n < 0) return false;
  position_ = 0;
  end_ = static_cast<size_t>(n);
  fileOffset_ += end_;
  // A read comes back short only at the end of the file.
  noMoreBlocks_ = end_ < block_.size();
  if (const void* mark = std::memchr(block_.data(), kTextEnd, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(mark) - block_.data());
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

std::string_view TextLineReader::finishLine(std::string_view kept,
                                            uint64_t total, char last,
                                            bool endedByLineFeed) {
  if (endedByLineFeed && total > 0 && last == '\r') --total;
  return kept.substr(0, static_cast<size_t>(std::min<uint64_t>(total, keep_)));
}
