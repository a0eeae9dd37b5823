// Reads a segmented binary image (sbin_records.h) record by record: only
// the data bytes that a version location needs are read.
#include "image/sbin/sbin_image.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "image/address_fields.h"
#include "image/missed_version.h"
#include "image/open_image.h"
#include "image/sbin/sbin_records.h"
#include "read/read_window.h"
#include "platform/disk.h"
#include "version/version_locations.h"

namespace {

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
  const auto visit = [&](const SbinRecord& r) -> std::optional<ReadEnd> {
    const VersionLocation* location = nullptr;
    const uint8_t* data = nullptr;  // the leading data bytes of a record at a location
    if (r.address - lowest <= highest - lowest &&
        (location = findVersionLocation(set, r.address)) != nullptr) {
      const size_t staged = static_cast<size_t>(leadingBytesToRead(*location, r.dataLength));
      const ReadWindow::Status status = window.view(r.dataStart, staged, &data);
      if (status != ReadWindow::Status::kOk) return sbinReadEnd(status);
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
  };
  return walkSbinRecords(file, window, missed, visit);
}

// Walks the records of `file` through `window` by address: each record
// gives `fields` the bytes of version fields it holds, to the end or until
// they decide (kEnd either way).
ReadEnd walkByAddress(File& file, ReadWindow& window, AddressFields& fields,
                      MissedVersion* missed) {
  if (fields.decided()) return ReadEnd::kEnd;
  const auto visit = [&](const SbinRecord& r) -> std::optional<ReadEnd> {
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
    if (!fields.take(r.address, r.dataLength, readBytes, at)) return sbinReadEnd(status);
    if (fields.decided()) return ReadEnd::kEnd;
    return std::nullopt;
  };
  return walkSbinRecords(file, window, missed, visit);
}

}  // namespace

ImageRead readSbinImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  MissedVersion* missed = request.detail == Detail::kExplained ? &read.missed : nullptr;
  ReadWindow window(*file, kSbinWalkBlockSize, request.pool,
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
