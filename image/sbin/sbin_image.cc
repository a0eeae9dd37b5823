// A segmented binary image is a 2-byte lead-in, then records up to the end
// of the file, each a 14-byte header and its data:
//   +0  2 bytes  not interpreted
//   +2  4 bytes  target address, little-endian
//   +6  4 bytes  data length n, little-endian
//   +10 4 bytes  not interpreted
//   +14 n bytes  data
// The walk reads only the headers and the data bytes that a version
// location needs, so its cost follows the number of records, not the bytes.
#include "image/sbin/sbin_image.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "image/address_fields.h"
#include "image/little_endian.h"

#include "image/missed_version.h"
#include "image/open_image.h"
#include "read/read_window.h"
#include "platform/disk.h"
#include "version/version_locations.h"

namespace {

constexpr uint64_t kLeadInSize = 2;
constexpr uint64_t kHeaderSize = 14;
// The most a read of the walk asks for: a walk over small records reads
// the whole file, and large reads cost fewer calls.
constexpr size_t kWalkBlockSize = 256 * 1024;

// A view that failed is an error; the walk only asks for bytes within the
// size the file had at its open, so one that came back short found the
// file shrunk.
ReadEnd endOf(ReadWindow::Status status) {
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
// `visit(record)` for each until it returns an end, which the walk ends
// with. A record whose header or data run past the end of the file ends
// the walk (kEnd), noted in `missed` when there is one.
template <typename Visit>
ReadEnd walkHeaders(File& file, ReadWindow& window, MissedVersion* missed, Visit&& visit) {
  const uint64_t length = file.size();
  uint64_t offset = kLeadInSize;
  while (offset < length && length - offset >= kHeaderSize) {
    const uint8_t* header;
    const ReadWindow::Status status = window.view(offset, kHeaderSize, &header);
    if (status != ReadWindow::Status::kOk) return endOf(status);
    const SbinRecord record{offset, littleEndian32(header + 2), littleEndian32(header + 6),
                            offset + kHeaderSize};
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

// Walks the records of `file` through `window` in order to the first that
// gives the version at a location of `set` (kStopped), which it notes in
// `*read`. With `missed`, every record that gives no version is noted
// there.
ReadEnd walkRecords(File& file, ReadWindow& window, const LocationSet& set,
                    const std::string& name, ImageRead* read, MissedVersion* missed) {
  // Most records lie far from every location: two compares pass them by.
  uint32_t lowest = UINT32_MAX, highest = 0;
  for (const VersionLocation& location : set.locations) {
    lowest = std::min(lowest, location.targetAddress);
    highest = std::max(highest, location.targetAddress);
  }
  return walkHeaders(file, window, missed, [&](const SbinRecord& r) -> std::optional<ReadEnd> {
    const VersionLocation* location = nullptr;
    const uint8_t* data = nullptr;  // the leading data bytes of a record at a location
    if (r.address - lowest <= highest - lowest &&
        (location = findVersionLocation(set, r.address)) != nullptr) {
      const size_t staged = static_cast<size_t>(leadingBytesToRead(*location, r.dataLength));
      const ReadWindow::Status status = window.view(r.dataStart, staged, &data);
      if (status != ReadWindow::Status::kOk) return endOf(status);
      if (auto version = decideRecord(set, r.address, r.dataLength, data, name)) {
        read->version = *version;
        read->address = r.address;
        read->position = RecordPosition::offset(r.offset);
        return ReadEnd::kStopped;
      }
    }
    if (missed) {
      missed->noteRecord(set, r.address, r.dataLength, RecordPosition::offset(r.offset), data);
    }
    return std::nullopt;
  });
}

// Walks the records of `file` through `window` by address: each record
// gives `fields` the bytes of version fields it holds, to the end or until
// they decide (kEnd either way).
ReadEnd walkByAddress(File& file, ReadWindow& window, AddressFields& fields,
                      MissedVersion* missed) {
  if (fields.decided()) return ReadEnd::kEnd;
  return walkHeaders(file, window, missed, [&](const SbinRecord& r) -> std::optional<ReadEnd> {
    // Most records hold no field's byte: two compares pass them by.
    if (!fields.wants(r.address, r.dataLength)) return std::nullopt;
    ReadWindow::Status status = ReadWindow::Status::kOk;
    const AddressFields::ReadBytes readBytes = [&](uint64_t offset, size_t size, uint8_t* into) {
      const uint8_t* data;
      status = window.view(r.dataStart + offset, size, &data);
      if (status != ReadWindow::Status::kOk) return false;
      std::memcpy(into, data, size);
      return true;
    };
    const auto at = [&r] { return RecordPosition::offset(r.offset); };
    if (!fields.take(r.address, r.dataLength, readBytes, at)) return endOf(status);
    if (fields.decided()) return ReadEnd::kEnd;
    return std::nullopt;
  });
}

}  // namespace

ImageRead readSbinImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  MissedVersion* missed = request.detail == Detail::kExplained ? &read.missed : nullptr;
  ReadWindow window(*file, kWalkBlockSize, request.pool,
                    readAheadHelpers(request.pool, file->size(), request.readAheadFrom));
  ReadEnd end;
  if (request.byAddress) {
    AddressFields fields(request.locations());
    end = walkByAddress(*file, window, fields, missed);
    if (end == ReadEnd::kEnd && fields.conclude(name, &read, missed)) end = ReadEnd::kStopped;
  } else {
    end = walkRecords(*file, window, request.locations(), name, &read, missed);
  }
  endImageRead(end, *file, window.readTo(), &read);
  return read;
}
