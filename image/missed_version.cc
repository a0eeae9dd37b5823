#include "image/missed_version.h"

#include "version/version_locations.h"

namespace {

// Line numbers of checksum failures named in a reason; the count says the rest.
constexpr size_t kNamedLines = 8;

std::string allLocations() {
  std::string text;
  for (const VersionLocation& location : versionLocations) {
    text += (text.empty() ? "" : ", ") + addressText(location.targetAddress);
  }
  return text;
}

std::string checksumReason(const MissedVersion& missed) {
  const bool one = missed.checksumFailures == 1;
  std::string text = std::to_string(missed.checksumFailures) +
                     (one ? " line at a version location fails its checksum (line"
                          : " lines at version locations fail their checksum (lines");
  for (size_t i = 0; i < missed.checksumLines.size(); ++i) {
    text += (i == 0 ? " " : ", ") + std::to_string(missed.checksumLines[i]);
  }
  if (missed.checksumFailures > missed.checksumLines.size()) text += ", ...";
  return text + ")";
}

}  // namespace

void MissedVersion::noteRecord(uint32_t address, uint64_t dataLength, RecordPosition at) {
  if (const VersionLocation* location = findVersionLocation(address)) {
    const uint64_t required = requiredDataLength(*location);
    if (!shortRecord && dataLength < required) {
      shortRecord = ShortRecord{address, dataLength, required, at};
    }
    return;
  }
  if (covering || dataLength == 0) return;
  const uint64_t end = uint64_t{address} + dataLength - 1;
  for (const VersionLocation& location : versionLocations) {
    if (location.targetAddress > address && location.targetAddress <= end) {
      covering = CoveringRecord{address, end, location.targetAddress, at};
      return;
    }
  }
}

void MissedVersion::noteChecksumFailure(uint64_t line) {
  if (checksumLines.size() < kNamedLines) checksumLines.push_back(line);
  ++checksumFailures;
}

std::string noVersionReason(const MissedVersion& missed) {
  if (const auto& r = missed.shortRecord) {
    return "the record at " + addressText(r->address) + " (" + placeText(r->at) +
           ") has " + std::to_string(r->dataLength) +
           " data bytes; the version there needs " + std::to_string(r->required);
  }
  if (missed.checksumFailures > 0) return checksumReason(missed);
  if (const auto& r = missed.covering) {
    return "the record at " + placeText(r->at) + " spans " + addressText(r->start) +
           "-" + addressText(r->end) + " and covers " + addressText(r->location) +
           ", but a version record must start there";
  }
  if (missed.cutRecord) {
    return "the record at offset " + std::to_string(*missed.cutRecord) +
           " runs past the end of the file";
  }
  if (missed.textEnd && missed.bytesAfterTextEnd > 0) {
    const uint64_t after = missed.bytesAfterTextEnd;
    return "a byte 0x1A at offset " + std::to_string(*missed.textEnd) +
           " ends the text; " +
           (after == 1 ? std::string("the byte after it is not read")
                       : "the " + std::to_string(after) + " bytes after it are not read");
  }
  return "no record starts at a version location (" + allLocations() + ")";
}
