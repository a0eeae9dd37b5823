#include "image/srec_image.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "image/srecord_line.h"
#include "image/text_line_reader.h"
#include "platform/disk.h"
#include "version/version_locations.h"

namespace {

// Whether a line, by the low 16 bits of its address, can start at a version
// location: a glance at four characters passes over nearly every line of an
// image before its address is read in full.
class LocationFilter {
 public:
  constexpr LocationFilter() {
    for (const VersionLocation& location : versionLocations) {
      const uint32_t low = location.targetAddress & 0xFFFF;
      lowAddresses_[low / 64] |= uint64_t{1} << (low % 64);
    }
  }

  // `line` has four characters or more.
  bool mayStartAtVersionLocation(std::string_view line) const {
    const int32_t low = sRecordLowAddress16(line);
    return low >= 0 && (lowAddresses_[low / 64] >> (low % 64) & 1) != 0 &&
           findVersionLocation(sRecordLineAddress(line)) != nullptr;
  }

 private:
  uint64_t lowAddresses_[65536 / 64] = {};
};

constexpr LocationFilter kLocationFilter;

}  // namespace

VersionClass readSrecImage(const std::string& name, Disk& disk,
                           std::ostream& out) {
  std::unique_ptr<File> file = disk.openForRead(name);
  if (!file) {
    out << "Unable to open " << name << "\n";
    return VersionClass();
  }
  TextLineReader reader(*file, kSRecordLineSpan);
  SRecordLine record;  // its data area starts zero and serves every line
  std::optional<VersionClass> version;
  const auto decide = [&](std::string_view line) {
    if (line.size() < 4) return false;
    // Only a line that starts at a version location can carry the version,
    // so the others are passed over before they are decoded in full.
    if (!kLocationFilter.mayStartAtVersionLocation(line)) return false;
    record.reset();
    if (!decodeSRecordLine(record, line)) return false;
    version = decideRecord(record.address, static_cast<uint64_t>(record.dataLength),
                           record.data.data(), name);
    return version.has_value();
  };
  if (reader.forEachLine(decide) == TextLineReader::Status::kError) {
    out << "Unable to read " << name << "\n";
    return VersionClass();
  }
  return version ? *version : VersionClass();
}
