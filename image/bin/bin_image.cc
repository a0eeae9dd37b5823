#include "image/bin/bin_image.h"

#include <algorithm>

#include "image/address_fields.h"
#include "image/open_image.h"
#include "platform/disk.h"

namespace {

// Whether any field of a reading that found no version holds a byte.
bool heldAny(const MissedVersion& missed) {
  for (const MissedVersion::FieldMiss& field : missed.fields) {
    if (field.kind != MissedVersion::FieldMiss::kNotHeld) return true;
  }
  return false;
}

}  // namespace

ImageRead readBinImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  const uint64_t size = file->size();
  AddressFields fields(request.locations());
  ReadEnd end = ReadEnd::kEnd;
  uint64_t readTo = 0;
  const AddressFields::ReadBytes readBytes = [&](uint64_t offset, size_t count, uint8_t* into) {
    const int64_t got = file->readAt(offset, into, count);
    if (got == static_cast<int64_t>(count)) return true;
    end = got < 0 ? ReadEnd::kError : ReadEnd::kShrank;
    readTo = offset + count;
    return false;
  };
  // Addresses past 32 bits hold nothing: the image's bytes end there.
  const uint64_t reach = request.base > UINT32_MAX ? 0 : uint64_t{UINT32_MAX} + 1 - request.base;
  const uint64_t length = std::min(size, reach);
  const auto atStart = [] { return RecordPosition::offset(0); };
  if (fields.take(request.base, length, readBytes, atStart)) {
    const bool explain = request.detail == Detail::kExplained;
    if (fields.conclude(name, &read, explain ? &read.missed : nullptr)) end = ReadEnd::kStopped;
    read.missed.emptyFile = explain && size == 0;
    // A file that holds no field's byte may stand elsewhere than --base says.
    if (explain && length > 0 && !heldAny(read.missed)) {
      read.missed.imageSpan = ImageSpan{request.base, request.base + length - 1, "--base"};
    }
  }
  endImageRead(end, *file, readTo, &read);
  return read;
}
