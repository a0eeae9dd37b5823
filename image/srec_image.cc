#include "image/srec_image.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/missed_version.h"
#include "image/open_image.h"
#include "image/srec_candidates.h"
#include "image/srec_version_line.h"
#include "image/srecord_line.h"
#include "image/text_line_reader.h"
#include "platform/disk.h"
#include "version/version_locations.h"

namespace {

// Reads every line of `file` in full and notes the near misses: lines at a
// location that are too short or fail their checksum, lines that cover a
// location, and a 0x1A that ends the text early.
TextLineReader::Status explainMissedVersion(File& file, MissedVersion* missed) {
  TextLineReader reader(file, kSRecordLineSpan);
  SRecordLine record;
  uint64_t line = 0;
  const TextLineReader::Status status = reader.forEachLine([&](std::string_view text) {
    ++line;
    if (text.size() < 4) return false;
    record.reset();
    if (decodeSRecordLine(record, text)) {
      missed->noteRecord(record.address, static_cast<uint64_t>(record.dataLength), line);
    } else if (findVersionLocation(record.address) != nullptr) {
      missed->noteChecksumFailure(line);
    }
    return false;
  });
  if (reader.textEnd() < file.size()) {
    missed->textEnd = reader.textEnd();
    missed->bytesAfterTextEnd = file.size() - reader.textEnd() - 1;
  }
  return status;
}

// The number, from 1, of the line that starts at `offset`; 0 when the file
// cannot be read that far.
uint64_t lineNumberAt(File& file, uint64_t offset) {
  std::vector<char> block(1 << 16);
  uint64_t lineFeeds = 0;
  for (uint64_t at = 0; at < offset;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), offset - at));
    const int64_t n = file.readAt(at, block.data(), want);
    if (n <= 0) return 0;
    lineFeeds += static_cast<uint64_t>(std::count(block.data(), block.data() + n, '\n'));
    at += static_cast<uint64_t>(n);
  }
  return lineFeeds + 1;
}

}  // namespace

Outcome readSrecImage(const std::string& name, Disk& disk, Detail detail) {
  Outcome outcome = imageOutcome(name, ImageKind::kSrec);
  std::unique_ptr<File> file = openImage(disk, &outcome);
  if (!file) return outcome;
  const bool explain = detail == Detail::kExplained;
  TextLineReader::Status status = findSrecVersionLine(*file, fastestCandidateScan(), &outcome);
  if (status == TextLineReader::Status::kStopped) {
    outcome.kind = OutcomeKind::kVersion;
    if (explain) outcome.position = lineNumberAt(*file, outcome.position);
    return outcome;
  }
  outcome.kind = OutcomeKind::kNoVersion;
  if (explain && status == TextLineReader::Status::kEnd) {
    MissedVersion missed;
    status = explainMissedVersion(*file, &missed);
    outcome.reason = noVersionReason(missed);
  }
  if (status == TextLineReader::Status::kError) readFailed(&outcome);
  return outcome;
}
