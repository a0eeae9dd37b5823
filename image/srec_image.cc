#include "image/srec_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/missed_version.h"
#include "image/open_image.h"
#include "image/srecord_line.h"
#include "image/text_line_reader.h"
#include "platform/disk.h"
#include "version/version_locations.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// Whether a line can start at a version location, at a glance that passes
// over nearly every line of an image before its address is read in full.
//
// The last four digits of an address stand at characters 6 to 9 of a line
// with three address bytes and 8 to 11 of one with four. Both places are
// compared with the texts of the locations' low 16 bits, whatever the
// line's type, letters folded to lower case (which folds a few other
// characters onto digits too): a necessary condition, never the last word.
class LocationFilter {
 public:
  constexpr LocationFilter() {
    size_t count = 0;
    for (const VersionLocation& location : versionLocations) {
      uint32_t text = 0;  // the four characters as a little-endian word
      for (int digit = 0; digit < 4; ++digit) {
        const uint32_t value = location.targetAddress >> (12 - 4 * digit) & 0xF;
        text |= uint32_t{static_cast<uint8_t>("0123456789abcdef"[value])} << (8 * digit);
      }
      texts_[count++] = text;
    }
  }

  bool mayStartAtVersionLocation(std::string_view line) const {
    // Lines too short for the glance are rare: they get the full look.
    if (line.size() >= 12 && !lowDigitsMatch(line)) return false;
    return findVersionLocation(sRecordLineAddress(line)) != nullptr;
  }

 private:
  static constexpr size_t kTexts = 8;  // room for every location
  static_assert(versionLocations.size() <= kTexts);

  static uint32_t foldedWordAt(std::string_view line, size_t at) {
    uint32_t word;
    std::memcpy(&word, line.data() + at, sizeof word);
    return word | 0x20202020;  // never 0, the value of an unused text
  }

  bool lowDigitsMatch(std::string_view line) const {
    const uint32_t three = foldedWordAt(line, 6), four = foldedWordAt(line, 8);
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i a = _mm_set1_epi32(static_cast<int>(three));
    const __m128i b = _mm_set1_epi32(static_cast<int>(four));
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texts_));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texts_ + 4));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi32(a, t0), _mm_cmpeq_epi32(a, t1)),
        _mm_or_si128(_mm_cmpeq_epi32(b, t0), _mm_cmpeq_epi32(b, t1)));
    return _mm_movemask_epi8(hits) != 0;
#else
    bool hit = false;
    for (uint32_t text : texts_) hit |= text == three || text == four;
    return hit;
#endif
  }

  uint32_t texts_[kTexts] = {};
};

constexpr LocationFilter kLocationFilter;

// The first line of `file` that carries the version, read at speed: only
// lines that can start at a version location are decoded.
TextLineReader::Status findVersionLine(File& file, Outcome* outcome) {
  TextLineReader reader(file, kSRecordLineSpan);
  SRecordLine record;  // its data area starts zero and serves every line
  const auto decide = [&](std::string_view line) {
    if (line.size() < 4) return false;
    if (!kLocationFilter.mayStartAtVersionLocation(line)) return false;
    record.reset();
    if (!decodeSRecordLine(record, line)) return false;
    auto version = decideRecord(record.address,
                                static_cast<uint64_t>(record.dataLength),
                                record.data.data(), outcome->name);
    if (!version) return false;
    outcome->version = *version;
    outcome->address = record.address;
    outcome->position = reader.lineOffset(line);
    return true;
  };
  return reader.forEachLine(decide);
}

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
  TextLineReader::Status status = findVersionLine(*file, &outcome);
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
