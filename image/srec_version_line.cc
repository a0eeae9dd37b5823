#include "image/srec_version_line.h"

#include <string_view>

#include "image/srec_candidates.h"
#include "image/srecord_line.h"
#include "version/version_locations.h"

namespace {

// Whether the line whose first `lead` + 4 characters are `start` can start
// at a version location, its low digits `lead` characters in: its type has
// that many address digits and its address is a location's. The characters
// may run past the line's end; a line that qualifies has them all.
bool mayStartAtVersionLocation(const char* start, size_t lead) {
  if (start[0] != 'S') return false;
  const size_t addressBytes = srecord_internal::kAddressBytesByTypeChar[
      static_cast<unsigned char>(start[1])];
  if (2 * addressBytes != lead) return false;
  return findVersionLocation(sRecordLineAddress(std::string_view(start, lead + 4))) != nullptr;
}

}  // namespace

CandidateLineReader::Status findSrecVersionLine(File& file, CandidateScan scan,
                                                Outcome* outcome, size_t blockSize) {
  CandidateLineReader reader(file, kSRecordLineSpan, kCandidateReach, blockSize);
  SRecordLine record;  // its data area starts zero and serves every line
  return reader.forEachMark(scan, [&](uint64_t mark) {
    // The farthest lead first: lines in file order.
    for (size_t i = 0; i < kDigitLeads.count; ++i) {
      const size_t lead = kDigitLeads.leads[i];
      if (mark < lead) continue;
      const uint64_t start = mark - lead;
      if (!reader.lineStartsAt(start) ||
          !mayStartAtVersionLocation(reader.textAt(start), lead)) {
        continue;
      }
      record.reset();
      if (!decodeSRecordLine(record, reader.lineHeadAt(start))) continue;
      const auto version = decideRecord(record.address,
                                        static_cast<uint64_t>(record.dataLength),
                                        record.data.data(), outcome->name);
      if (!version) continue;
      outcome->version = *version;
      outcome->address = record.address;
      outcome->position = start;
      return true;
    }
    return false;
  });
}
