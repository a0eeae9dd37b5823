// A DfuSe image, before its DFU suffix (dfu_suffix.h), is a prefix, then
// its targets, each a prefix and its elements, all little-endian:
//   prefix, 11 bytes: "DfuSe", version 1 (1 byte), the image's size (4:
//     packers write the file without its suffix, the whole file, or the
//     file without this prefix), the number of targets (1)
//   target, 274 bytes: "Target", alternate setting (1), named (4), name
//     (255), the size of its elements (4), the number of elements (4)
//   element: address (4), size n (4), n bytes
// An element is a record at its address. After the suffix and its CRC,
// the walk reads only the headers and the bytes that a location needs.
#include "image/dfuse/dfuse_image.h"

#include <cstring>
#include <memory>

#include "image/dfuse/dfu_suffix.h"
#include "image/little_endian.h"
#include "image/open_image.h"
#include "image/record_taker.h"
#include "platform/disk.h"
#include "read/read_window.h"

namespace {

constexpr uint64_t kPrefixSize = 11;
constexpr uint64_t kTargetPrefixSize = 274;
constexpr uint64_t kElementHeaderSize = 8;
// Headers are small and far apart: reads no larger than the largest
// version field a location needs.
constexpr size_t kWalkBlockSize = 128 * 1024;

// "target 1 (offset 285)", as a reason names a header.
std::string targetText(uint64_t index, uint64_t offset) {
  return "target " + std::to_string(index) + " (offset " + std::to_string(offset) + ")";
}

// The walk of the targets and elements of the file's first `body` bytes.
class DfuseWalk {
 public:
  DfuseWalk(File& file, uint64_t body, RecordTaker& taker)
      : file_(file), body_(body), taker_(taker), window_(file, kWalkBlockSize) {}

  // Walks to the element that decides the reading (kStopped), the end of
  // the last target or a header that is wrong (kEnd), or a failed read.
  ReadEnd run();
  uint64_t readTo() const { return readTo_ > window_.readTo() ? readTo_ : window_.readTo(); }

 private:
  // Points `*at` at the `size` bytes at `offset`; false when the read
  // failed or fell short, as end_ says.
  bool view(uint64_t offset, size_t size, const uint8_t** at);
  // Ends the walk at a header that is wrong, explained with `text`.
  ReadEnd fault(const std::string& text);
  // Whether the prefix's image size is one that packers write: the file
  // without its suffix, the whole file, or the file without the prefix.
  bool packedSize(uint32_t imageSize) const {
    return imageSize == body_ || imageSize == body_ + kDfuSuffixSize ||
           imageSize == body_ - kPrefixSize;
  }
  // Walks target `index` at `offset` to `*next`, the offset after it; none
  // while the walk goes on.
  std::optional<ReadEnd> walkTarget(uint64_t index, uint64_t offset, uint64_t* next);
  // Gives the element at `offset` of `size` bytes at `address` to the
  // taker; none while the walk goes on.
  std::optional<ReadEnd> takeElement(uint64_t offset, uint32_t address, uint32_t size);

  File& file_;
  const uint64_t body_;
  RecordTaker& taker_;
  ReadWindow window_;
  ReadEnd end_ = ReadEnd::kEnd;
  uint64_t readTo_ = 0;  // where a read of an element's bytes fell short
};

bool DfuseWalk::view(uint64_t offset, size_t size, const uint8_t** at) {
  const ReadWindow::Status status = window_.view(offset, size, at);
  if (status == ReadWindow::Status::kOk) return true;
  end_ = status == ReadWindow::Status::kError ? ReadEnd::kError : ReadEnd::kShrank;
  return false;
}

ReadEnd DfuseWalk::fault(const std::string& text) {
  if (MissedVersion* missed = taker_.missed()) missed->formatFault = text;
  return ReadEnd::kEnd;
}

ReadEnd DfuseWalk::run() {
  if (body_ < kPrefixSize) return fault("not a DfuSe file: no prefix before the DFU suffix");
  const uint8_t* prefix;
  if (!view(0, kPrefixSize, &prefix)) return end_;
  if (std::memcmp(prefix, "DfuSe", 5) != 0) {
    return fault("not a DfuSe file: it does not start with 'DfuSe'");
  }
  if (prefix[5] != 1) {
    return fault("the DfuSe prefix gives version " + std::to_string(prefix[5]) +
                 "; only version 1 is read");
  }
  const uint32_t imageSize = littleEndian32(prefix + 6);
  if (!packedSize(imageSize)) {
    return fault("the DfuSe prefix gives an image of " + std::to_string(imageSize) +
                 " bytes, but the file holds " + std::to_string(body_) +
                 " before its DFU suffix");
  }
  const unsigned targets = prefix[10];
  uint64_t offset = kPrefixSize;
  for (unsigned t = 0; t < targets; ++t) {
    if (const auto end = walkTarget(t, offset, &offset)) return *end;
  }
  if (offset != body_) {
    // The prefix's own size, when it is not the file's before the suffix,
    // is one that a packer counts otherwise: the file's is told.
    const std::string holder = imageSize == body_ ? "its prefix gives " : "the file holds ";
    return fault("the DfuSe image's " + std::to_string(targets) + " targets end at offset " +
                 std::to_string(offset) + ", but " + holder + std::to_string(body_) +
                 " bytes" + (imageSize == body_ ? "" : " before its DFU suffix"));
  }
  return ReadEnd::kEnd;
}

std::optional<ReadEnd> DfuseWalk::walkTarget(uint64_t index, uint64_t offset, uint64_t* next) {
  const std::string target = targetText(index, offset);
  if (body_ - offset < kTargetPrefixSize) return fault(target + " runs past the end of the image");
  const uint8_t* prefix;
  if (!view(offset, kTargetPrefixSize, &prefix)) return end_;
  if (std::memcmp(prefix, "Target", 6) != 0) return fault(target + " does not start with 'Target'");
  const uint64_t size = littleEndian32(prefix + 266);
  const uint32_t elements = littleEndian32(prefix + 270);
  const uint64_t start = offset + kTargetPrefixSize;
  if (size > body_ - start) {
    return fault(target + " gives its elements " + std::to_string(size) +
                 " bytes, past the end of the image");
  }
  const uint64_t end = start + size;
  uint64_t at = start;
  for (uint32_t e = 0; e < elements; ++e) {
    const std::string element = "element " + std::to_string(e) + " (offset " +
                                std::to_string(at) + ") of " + target;
    if (end - at < kElementHeaderSize) return fault(element + " runs past the end of its target");
    const uint8_t* header;
    if (!view(at, kElementHeaderSize, &header)) return end_;
    const uint32_t elementSize = littleEndian32(header + 4);
    if (elementSize > end - at - kElementHeaderSize) {
      return fault(element + " runs past the end of its target");
    }
    if (const auto ended = takeElement(at, littleEndian32(header), elementSize)) return ended;
    at += kElementHeaderSize + elementSize;
  }
  if (at != end) {
    return fault(target + " gives its elements " + std::to_string(size) + " bytes, but its " +
                 std::to_string(elements) + " elements hold " + std::to_string(at - start));
  }
  *next = end;
  return std::nullopt;
}

std::optional<ReadEnd> DfuseWalk::takeElement(uint64_t offset, uint32_t address, uint32_t size) {
  const uint64_t data = offset + kElementHeaderSize;
  const RecordPosition at = RecordPosition::offset(offset);
  if (taker_.byAddress()) {
    const AddressFields::ReadBytes readBytes = [&](uint64_t from, size_t count, uint8_t* into) {
      const int64_t got = file_.readAt(data + from, into, count);
      if (got == static_cast<int64_t>(count)) return true;
      end_ = got < 0 ? ReadEnd::kError : ReadEnd::kShrank;
      readTo_ = data + from + count;
      return false;
    };
    if (!taker_.fields().take(address, size, readBytes, [at] { return at; })) return end_;
    if (taker_.fields().decided()) return ReadEnd::kStopped;
    return std::nullopt;
  }
  const uint8_t* leading = nullptr;
  if (const VersionLocation* location = taker_.locationAt(address)) {
    if (!view(data, static_cast<size_t>(leadingBytesToRead(*location, size)), &leading)) {
      return end_;
    }
  }
  if (taker_.decide(address, size, leading, at)) return ReadEnd::kStopped;
  return std::nullopt;
}

}  // namespace

ImageRead readDfuseImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  RecordTaker taker(request, name, &read);
  std::string fault;
  uint64_t readTo = 0;
  if (const auto end = checkDfuSuffix(*file, &fault, &readTo)) {
    if (taker.missed()) taker.missed()->formatFault = fault;
    endImageRead(*end, *file, readTo, &read);
    return read;
  }
  DfuseWalk walk(*file, file->size() - kDfuSuffixSize, taker);
  const ReadEnd end = taker.conclude(walk.run());
  endImageRead(end, *file, walk.readTo(), &read);
  return read;
}
