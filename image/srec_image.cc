#include "image/srec_image.h"

#include <memory>

#include "image/srecord_line.h"
#include "image/text_line_reader.h"
#include "platform/disk.h"
#include "version/version_locations.h"

VersionClass readSrecImage(const std::string& name, Disk& disk,
                           std::ostream& out) {
  std::unique_ptr<File> file = disk.openForRead(name);
  if (!file) {
    out << "Unable to open " << name << "\n";
    return VersionClass();
  }
  TextLineReader reader(*file, kSRecordLineSpan);
  SRecordLine record;  // its data area starts zero and serves every line
  std::string_view line;
  for (;;) {
    switch (reader.next(&line)) {
      case TextLineReader::Status::kEnd:
        return VersionClass();
      case TextLineReader::Status::kError:
        out << "Unable to read " << name << "\n";
        return VersionClass();
      case TextLineReader::Status::kLine:
        break;
    }
    if (line.size() < 4) continue;
    // Only a line that starts at a version location can carry the version,
    // so the others are passed over before they are decoded in full.
    if (findVersionLocation(sRecordLineAddress(line)) == nullptr) continue;
    record.reset();
    if (!decodeSRecordLine(record, line)) continue;
    if (auto version = decideRecord(record.address,
                                    static_cast<uint64_t>(record.dataLength),
                                    record.data.data(), name)) {
      return *version;
    }
  }
}
