// The records of a segmented binary image (".sbin"), walked in file order:
// a 2-byte lead-in, then records up to the end of the file, each a 14-byte
// header and its data:
//   +0  2 bytes  not interpreted
//   +2  4 bytes  target address, little-endian
//   +6  4 bytes  data length n, little-endian
//   +10 4 bytes  not interpreted
//   +14 n bytes  data
// The walk reads only the headers, so its cost follows the number of
// records, not the bytes.
#ifndef FWVER_IMAGE_SBIN_SBIN_RECORDS_H_
#define FWVER_IMAGE_SBIN_SBIN_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/little_endian.h"
#include "image/missed_version.h"
#include "platform/disk.h"
#include "read/read_end.h"
#include "read/read_window.h"

constexpr uint64_t kSbinLeadInSize = 2;
constexpr uint64_t kSbinHeaderSize = 14;
// The most a read of a walk asks for: a walk over small records reads the
// whole file, and large reads cost fewer calls.
constexpr size_t kSbinWalkBlockSize = 256 * 1024;

// A view that failed is an error; a walk only asks for bytes within the
// size the file had at its open, so one that came back short found the
// file shrunk.
inline ReadEnd sbinReadEnd(ReadWindow::Status status) {
  return status == ReadWindow::Status::kError ? ReadEnd::kError : ReadEnd::kShrank;
}

// One record's header, as a walk visits it.
struct SbinRecord {
  uint64_t offset;     // of its header
  uint32_t address;
  uint64_t dataLength;
  uint64_t dataStart;  // the offset of its data
};

// Walks the record headers of `file` through `window` in order, calling
// `visit(record)` (which answers an optional ReadEnd) for each until it
// returns an end, which the walk ends with. A record whose header or data
// run past the end of the file ends the walk (kEnd), noted in `missed`
// when there is one.
template <typename Visit>
ReadEnd walkSbinRecords(File& file, ReadWindow& window, MissedVersion* missed, Visit&& visit) {
  const uint64_t length = file.size();
  uint64_t offset = kSbinLeadInSize;
  while (offset < length && length - offset >= kSbinHeaderSize) {
    const uint8_t* header;
    const ReadWindow::Status status = window.view(offset, kSbinHeaderSize, &header);
    if (status != ReadWindow::Status::kOk) return sbinReadEnd(status);
    const SbinRecord record{offset, littleEndian32(header + 2), littleEndian32(header + 6),
                            offset + kSbinHeaderSize};
    if (record.dataLength > length - record.dataStart) break;
    if (const std::optional<ReadEnd> end = visit(record)) return *end;
    offset = record.dataStart + record.dataLength;
  }
  // A cut record ends the reading as a damaged one does: it is told before
  // what the records before it missed by, by either rule.
  if (missed && offset < length) {
    missed->structureFault = FormatFault{ReasonCode::kCutRecord, cutRecordReason(offset)};
  }
  return ReadEnd::kEnd;
}

#endif  // FWVER_IMAGE_SBIN_SBIN_RECORDS_H_
