// A DfuSe image, before its DFU suffix (dfu_suffix.h), is a prefix, then
// its targets, each a prefix and its elements, all little-endian:
//   prefix, 11 bytes: "DfuSe", version 1 (1 byte), the image's size (4:
//     packers write the file without its suffix, the whole file, or the
//     file without this prefix), the number of targets (1)
//   target, 274 bytes: "Target", alternate setting (1), named (4), name
//     (255), the size of its elements (4), the number of elements (4)
//   element: address (4), size n (4), n bytes
// An element is a record at its address. After the suffix's tag, one pass
// reads the file for its CRC, and the walk takes the headers and the bytes
// that a location needs from that pass; the targets' sizes must fill the
// file before its suffix.
#include "image/dfuse/dfuse_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/dfuse/dfu_crc_pass.h"
#include "image/dfuse/dfu_suffix.h"
#include "image/image_memory.h"
#include "image/little_endian.h"
#include "image/open_image.h"
#include "image/record_taker.h"
#include "platform/disk.h"

namespace {

constexpr uint64_t kPrefixSize = 11;
constexpr uint64_t kTargetPrefixSize = 274;
constexpr uint64_t kElementHeaderSize = 8;

// "target 1 (offset 285)", as a reason names a header.
std::string targetText(uint64_t index, uint64_t offset) {
  return "target " + std::to_string(index) + " (offset " + std::to_string(offset) + ")";
}

// A read that the version fields ask of an element: `bytes.size()` bytes,
// `from` bytes into its data.
struct FieldPiece {
  uint64_t from;
  std::vector<uint8_t> bytes;
};

// The reads, in the fields' order, that `fields` ask of the element of
// `size` bytes at `address`: those of a take on a copy, since the reads a
// take makes depend on the bytes the fields hold, never on those it reads.
std::vector<FieldPiece> piecesOf(const AddressFields& fields, uint32_t address, uint32_t size) {
  std::vector<FieldPiece> pieces;
  AddressFields trial = fields;
  const AddressFields::ReadBytes note = [&](uint64_t from, size_t count, uint8_t* into) {
    std::memset(into, 0, count);
    pieces.push_back({from, std::vector<uint8_t>(count)});
    return true;
  };
  trial.take(address, size, note, [] { return RecordPosition::offset(0); });
  return pieces;
}

// The walk of the targets and elements of the file's first `body` bytes,
// which reads them through the pass that checks the file's CRC.
class DfuseWalk {
 public:
  // With `memory`, every element goes to it, and no element decides.
  DfuseWalk(DfuCrcPass& pass, uint64_t body, RecordTaker& taker, ImageMemory* memory = nullptr)
      : pass_(pass), body_(body), taker_(taker), memory_(memory) {}

  // Walks to the element that decides the reading (kStopped), the end of
  // the last target or a header that is wrong (kEnd), or a failed read.
  ReadEnd run();

 private:
  // Points `*at` at the `size` bytes at `offset`; false when the read
  // failed or fell short, as end_ says.
  bool view(uint64_t offset, size_t size, const uint8_t** at);
  // Ends the walk at a header that is wrong, explained with `text`.
  ReadEnd fault(const std::string& text, ReasonCode code = ReasonCode::kDamagedStructure);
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
  // Read by address: gives the element whose data start at `data` to the
  // fields. They read in their own order, which the pass cannot go back
  // to: the reads are named first, then made in file order.
  bool takeByAddress(uint64_t data, uint32_t address, uint32_t size, RecordPosition at);

  DfuCrcPass& pass_;
  const uint64_t body_;
  RecordTaker& taker_;
  ImageMemory* const memory_;
  ReadEnd end_ = ReadEnd::kEnd;
};

bool DfuseWalk::view(uint64_t offset, size_t size, const uint8_t** at) {
  const auto end = pass_.view(offset, size, at);
  if (!end) return true;
  end_ = *end;
  return false;
}

ReadEnd DfuseWalk::fault(const std::string& text, ReasonCode code) {
  if (MissedVersion* missed = taker_.missed()) missed->structureFault = FormatFault{code, text};
  return ReadEnd::kEnd;
}

ReadEnd DfuseWalk::run() {
  if (body_ < kPrefixSize) {
    return fault("not a DfuSe file: no prefix before the DFU suffix", ReasonCode::kNotFormat);
  }
  const uint8_t* prefix;
  if (!view(0, kPrefixSize, &prefix)) return end_;
  if (std::memcmp(prefix, "DfuSe", 5) != 0) {
    return fault("not a DfuSe file: it does not start with 'DfuSe'", ReasonCode::kNotFormat);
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
    // A prefix that counts its image otherwise does not give this size.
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
  if (memory_ != nullptr) {
    memory_->addFileBytes(address, data, size);
    return std::nullopt;
  }
  if (taker_.byAddress()) {
    if (!takeByAddress(data, address, size, at)) return end_;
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

bool DfuseWalk::takeByAddress(uint64_t data, uint32_t address, uint32_t size, RecordPosition at) {
  AddressFields& fields = taker_.fields();
  if (!fields.wants(address, size)) return true;
  std::vector<FieldPiece> pieces = piecesOf(fields, address, size);
  std::vector<size_t> inFileOrder(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) inFileOrder[i] = i;
  std::sort(inFileOrder.begin(), inFileOrder.end(),
            [&](size_t a, size_t b) { return pieces[a].from < pieces[b].from; });
  for (const size_t i : inFileOrder) {
    const uint8_t* bytes;
    if (!view(data + pieces[i].from, pieces[i].bytes.size(), &bytes)) return false;
    std::memcpy(pieces[i].bytes.data(), bytes, pieces[i].bytes.size());
  }
  size_t next = 0;
  const AddressFields::ReadBytes readPiece = [&](uint64_t, size_t count, uint8_t* into) {
    std::memcpy(into, pieces[next++].bytes.data(), count);
    return true;
  };
  return fields.take(address, size, readPiece, [at] { return at; });
}

}  // namespace

ImageRead readDfuseImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  RecordTaker taker(request, name, &read);
  FormatFault fault;
  uint64_t readTo = 0;
  if (const auto end = checkDfuSuffixTag(*file, &fault, &readTo)) {
    if (taker.missed()) taker.missed()->structureFault = fault;
    endImageRead(*end, *file, readTo, &read);
    return read;
  }
  // The walk and the CRC share one pass: what decides the reading was
  // read by the pass whose CRC must hold.
  DfuCrcPass pass(*file);
  DfuseWalk walk(pass, file->size() - kDfuSuffixSize, taker);
  ReadEnd end = walk.run();
  if (end == ReadEnd::kStopped || end == ReadEnd::kEnd) {
    if (const auto failed = pass.finish()) {
      end = *failed;
    } else if (pass.crc() != pass.stored()) {
      read = ImageRead();
      if (taker.missed()) {
        taker.missed()->structureFault =
            FormatFault{ReasonCode::kCrcMismatch, dfuCrcFault(pass.stored(), pass.crc())};
      }
      end = ReadEnd::kEnd;
    } else {
      end = taker.conclude(end);
    }
  }
  endImageRead(end, *file, pass.readTo(), &read);
  return read;
}

ReadEnd dfuseMemory(File& file, const ReadRequest& request, ImageMemory* memory) {
  ImageRead read;
  // Explained, so that a fault of the walk's is kept for the memory.
  ReadRequest explained = request;
  explained.detail = Detail::kExplained;
  RecordTaker taker(explained, "", &read);
  FormatFault fault;
  uint64_t readTo = 0;
  if (const auto end = checkDfuSuffixTag(file, &fault, &readTo)) {
    if (*end == ReadEnd::kEnd) memory->noteFault(fault);
    return *end;
  }
  DfuCrcPass pass(file);
  DfuseWalk walk(pass, file.size() - kDfuSuffixSize, taker, memory);
  const ReadEnd end = walk.run();
  if (end != ReadEnd::kEnd) return end;
  if (const auto failed = pass.finish()) return *failed;
  // A file whose CRC does not hold holds no image.
  if (pass.crc() != pass.stored()) {
    memory->clear();
    memory->noteFault(
        FormatFault{ReasonCode::kCrcMismatch, dfuCrcFault(pass.stored(), pass.crc())});
  } else if (read.missed.structureFault) {
    memory->noteFault(*read.missed.structureFault);
  }
  return ReadEnd::kEnd;
}
