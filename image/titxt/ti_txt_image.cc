// A section of TI-TXT text is a record at its address, its bytes in order,
// placed at its "@" line. Of a section at a location only the leading
// bytes that the record rule reads are kept; read by address, each line's
// bytes go to the version fields as they come.
#include "image/titxt/ti_txt_image.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "image/open_image.h"
#include "image/record_taker.h"
#include "image/titxt/ti_txt_parser.h"
#include "platform/disk.h"

namespace {

// Large blocks take fewer reads.
constexpr size_t kBlockSize = 1024 * 1024;

// Takes the sections of the text as records.
class SectionTaker : public TiTxtParser::Sink {
 public:
  explicit SectionTaker(RecordTaker& taker) : taker_(taker) {}

  bool section(uint32_t address, uint64_t line) override {
    if (endSection()) return true;
    open_ = true;
    address_ = address;
    line_ = line;
    count_ = 0;
    kept_.clear();
    const VersionLocation* location = taker_.byAddress() ? nullptr : taker_.locationAt(address);
    keep_ = location ? static_cast<size_t>(leadingBytesToRead(*location, UINT64_MAX)) : 0;
    return false;
  }

  bool bytes(const uint8_t* data, size_t size) override {
    if (kept_.size() < keep_) {
      kept_.insert(kept_.end(), data, data + std::min(size, keep_ - kept_.size()));
    }
    const uint64_t from = uint64_t{address_} + count_;
    count_ += size;
    if (!taker_.byAddress()) return false;
    const RecordPosition at = RecordPosition::line(line_);
    taker_.fields().take(from, data, size, [at] { return at; });
    return taker_.fields().decided();
  }

  // The open section ends: by the record rule, it is decided; true when it
  // gives the version.
  bool endSection() {
    if (!open_ || taker_.byAddress()) return false;
    open_ = false;
    const uint8_t* leading = keep_ > 0 ? kept_.data() : nullptr;
    return taker_.decide(address_, count_, leading, RecordPosition::line(line_));
  }

 private:
  RecordTaker& taker_;
  bool open_ = false;
  uint32_t address_ = 0;
  uint64_t line_ = 0;
  uint64_t count_ = 0;
  size_t keep_ = 0;  // the leading bytes the record rule reads of this section
  std::vector<uint8_t> kept_;
};

// Of a block of `size` characters that `last` says ends the file: the
// characters up to its last line feed, whose line it ends; all of them
// when it ends the file or holds no line feed (a line longer than a block,
// fed a block at a time).
size_t wholeLines(const char* block, size_t size, bool last) {
  if (!last) {
    for (size_t i = size; i > 0; --i) {
      if (block[i - 1] == '\n') return i;
    }
  }
  return size;
}

// Feeds `parser` the text of `file` a block at a time while it goes on;
// how the reading of the file ended, and in `*readTo` how far it got. A
// block is fed up to its last line feed, and the next is read from there:
// a line that two blocks would split is read again whole, so that the
// bytes of one line, and of a version within it, come from one read.
ReadEnd feedText(File& file, size_t blockSize, TiTxtParser& parser, uint64_t* readTo) {
  const uint64_t length = file.size();
  const size_t capacity = static_cast<size_t>(std::min<uint64_t>(blockSize, length));
  std::unique_ptr<char[]> block(new char[std::max<size_t>(1, capacity)]);
  for (uint64_t offset = 0; offset < length;) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(capacity, length - offset));
    const int64_t got = file.readAt(offset, block.get(), size);
    *readTo = offset + size;
    if (got < 0) return ReadEnd::kError;
    if (got < static_cast<int64_t>(size)) return ReadEnd::kShrank;
    const size_t fed = wholeLines(block.get(), size, offset + size == length);
    if (!parser.feed(block.get(), fed)) return ReadEnd::kEnd;
    offset += fed;
  }
  parser.finish();
  return ReadEnd::kEnd;
}

}  // namespace

ImageRead findTiTxtVersion(File& file, const std::string& name, const ReadRequest& request,
                           size_t blockSize) {
  ImageRead read;
  RecordTaker taker(request, name, &read);
  SectionTaker sections(taker);
  TiTxtParser parser(sections);
  uint64_t readTo = 0;
  ReadEnd end = feedText(file, blockSize, parser, &readTo);
  const TiTxtParser::State state = parser.state();
  if (state == TiTxtParser::State::kStopped) {
    end = ReadEnd::kStopped;
  } else if (end == ReadEnd::kEnd) {
    // A fault ends the section it stands in, as the text's end does.
    if (state == TiTxtParser::State::kFault && taker.missed()) {
      taker.missed()->structureFault = FormatFault{ReasonCode::kDamagedStructure, parser.fault()};
    }
    if (sections.endSection()) end = ReadEnd::kStopped;
  }
  if (taker.missed()) taker.missed()->emptyFile = file.size() == 0;
  endImageRead(taker.conclude(end), file, readTo, &read);
  return read;
}

ImageRead readTiTxtImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  return findTiTxtVersion(*file, name, request, kBlockSize);
}
