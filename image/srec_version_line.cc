#include "image/srec_version_line.h"

#include <cstdint>
#include <cstring>

#include "image/open_image.h"
#include "image/srec_candidates.h"
#include "image/srecord_line.h"
#include "platform/disk.h"
#include "version/version_locations.h"

namespace {

// The locations' addresses as a line with `lead` / 2 address bytes writes
// them from its fifth character: lower-case hex digits, read as a
// little-endian word of `lead` characters, kept in a table of 16 slots
// that one multiplication picks from.
struct AddressTexts {
  uint64_t mask = 0;        // the word's first `lead` characters
  uint64_t multiplier = 0;  // sends each address to a slot of its own
  uint64_t slots[16] = {};  // 0 where none: no word of characters is 0

  constexpr size_t slotOf(uint64_t word) const {
    return static_cast<size_t>((word * multiplier) >> 60);
  }
};

constexpr AddressTexts addressTexts(size_t lead) {
  uint64_t words[versionLocations.size()] = {};
  size_t count = 0;
  for (const VersionLocation& location : versionLocations) {
    if (location.targetAddress >> (4 * lead - 1) >> 1 != 0) continue;  // needs more digits
    uint64_t word = 0;
    for (size_t digit = 0; digit < lead; ++digit) {
      const uint32_t value = location.targetAddress >> (4 * (lead - 1 - digit)) & 0xF;
      word |= uint64_t{static_cast<uint8_t>("0123456789abcdef"[value])} << (8 * digit);
    }
    words[count++] = word;
  }
  AddressTexts texts;
  texts.mask = lead >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * lead)) - 1;
  for (uint64_t odd = 1;; odd += 2) {
    texts.multiplier = 0x9E3779B97F4A7C15 * odd;
    bool distinct = true;
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = 0; j < i; ++j) {
        distinct &= texts.slotOf(words[i]) != texts.slotOf(words[j]) || words[i] == words[j];
      }
    }
    if (distinct) break;
  }
  for (size_t i = 0; i < count; ++i) texts.slots[texts.slotOf(words[i])] = words[i];
  return texts;
}

constexpr size_t kMaxLeads = sizeof kDigitLeads.leads / sizeof kDigitLeads.leads[0];

// A table made by `make` for each lead of kDigitLeads.
template <typename T>
struct ByLead {
  T byLead[kMaxLeads];
};

template <typename T>
constexpr ByLead<T> makeByLead(T (*make)(size_t lead)) {
  ByLead<T> all{};
  for (size_t i = 0; i < kDigitLeads.count; ++i) all.byLead[i] = make(kDigitLeads.leads[i]);
  return all;
}

// The address texts for each lead of kDigitLeads.
constexpr ByLead<AddressTexts> kAddressTexts = makeByLead(addressTexts);

// What a line whose low address digits stand `lead` characters in has from
// the character before it on: a line feed, an 'S' and a type of that many
// address digits, as a little-endian word of three characters. The bits in
// which such types differ are left out: a look that lets a few other
// characters through, never one of those types out.
struct LineStart {
  uint64_t mask = 0;
  uint64_t value = 0;
};

constexpr LineStart lineStart(size_t lead) {
  int first = -1;
  uint8_t freeBits = 0;
  for (int c = 0; c < 256; ++c) {
    if (2 * srecord_internal::kAddressBytesByTypeChar[c] != lead) continue;
    if (first < 0) first = c;
    freeBits = static_cast<uint8_t>(freeBits | (c ^ first));
  }
  const uint64_t fixedBits = static_cast<uint8_t>(~freeBits);
  return {0xFFFF | fixedBits << 16, '\n' | uint64_t{'S'} << 8 | (first & fixedBits) << 16};
}

// The line starts for each lead of kDigitLeads.
constexpr ByLead<LineStart> kLineStarts = makeByLead(lineStart);

// Bit i set when a line that can have its low address digits at `mark`
// starts the i-th lead before it, by the look of kLineStarts: one word
// compared for each lead, without a branch on the text.
unsigned linesStartingBefore(uint64_t mark, const TextReader& reader) {
  unsigned starts = 0;
  for (size_t i = 0; i < kDigitLeads.count; ++i) {
    // Before the file's start the reader holds a line feed and zeros, so a
    // line at the start is seen as any other, and none before it.
    const LineStart& look = kLineStarts.byLead[i];
    uint64_t word;
    std::memcpy(&word, reader.textAt(mark - kDigitLeads.leads[i]) - 1, sizeof word);
    starts |= unsigned{(word & look.mask) == look.value} << i;
  }
  return starts;
}

// Whether the line at `text`, which starts as kLineStarts looks for, can
// start at a version location with its low address digits the i-th lead
// in: its type has that many address digits, and those spell a location's
// address in either letter case. The characters may run past the line's
// end; a line that qualifies has them all.
bool mayStartAtVersionLocation(const char* text, size_t i) {
  const size_t addressBytes =
      srecord_internal::kAddressBytesByTypeChar[static_cast<unsigned char>(text[1])];
  const AddressTexts& texts = kAddressTexts.byLead[i];
  uint64_t word;
  std::memcpy(&word, text + 4, sizeof word);
  word = (word | 0x2020202020202020) & texts.mask;  // letters to lower case
  return (2 * addressBytes == kDigitLeads.leads[i]) & (texts.slots[texts.slotOf(word)] == word);
}

// Takes the version of the decoded `record` into `*read`, when it
// carries one.
bool takesVersion(const SRecordLine& record, const std::string& name, ImageRead* read) {
  const auto version = decideRecord(record.address, static_cast<uint64_t>(record.dataLength),
                                    record.data.data(), name);
  if (!version) return false;
  read->version = *version;
  read->address = record.address;
  return true;
}

// Decodes the line at `start`; true when it carries the version, which it
// notes in `*read`.
bool givesVersion(uint64_t start, const TextReader& reader, SRecordLine& record,
                  const std::string& name, ImageRead* read) {
  record.reset();
  return decodeSRecordLine(record, reader.lineHeadAt(start)) && takesVersion(record, name, read);
}

// The index of the lowest set bit of each value of kDigitLeads.count bits:
// a look-up, not a loop, since the bit varies from line to line.
constexpr struct LowestBits {
  uint8_t of[1 << kMaxLeads] = {};
  constexpr LowestBits() {
    for (unsigned bits = 1; bits < (1u << kMaxLeads); ++bits) {
      while ((bits >> of[bits] & 1) == 0) ++of[bits];
    }
  }
} kLowestBits;

// The address of the line at `text`, which starts with 'S', read at a
// glance: as many characters from its fifth on as its type has address
// digits, each taken as a hex digit without a check. Exact when they all
// are hex digits; any other value only costs the line a full decoding.
uint32_t glanceAddress(const char* text) {
  const size_t addressBytes =
      srecord_internal::kAddressBytesByTypeChar[static_cast<unsigned char>(text[1])];
  uint64_t word;
  std::memcpy(&word, text + 4, sizeof word);
  // Each character's value as a digit: its low nibble, and 9 more for letters.
  word = (word & 0x0F0F0F0F0F0F0F0F) + ((word >> 6) & 0x0101010101010101) * 9;
  // Digits in pairs, pairs in fours, fours in eights; the first digit highest.
  word = ((word << 4) | (word >> 8)) & 0x00FF00FF00FF00FF;
  word = ((word << 8) | (word >> 16)) & 0x0000FFFF0000FFFF;
  word = ((word << 16) | (word >> 32)) & 0xFFFFFFFF;
  return static_cast<uint32_t>(word >> (8 * (4 - addressBytes)));
}

// Whether the line at `text`, which starts as kLineStarts looks for, can
// start at a location or cover one, with its low address digits the i-th
// lead in: its type has that many address digits, and its address is a
// location's or at most a line's data bytes below one.
bool mayStartNearVersionLocation(const char* text, size_t i) {
  const size_t addressBytes =
      srecord_internal::kAddressBytesByTypeChar[static_cast<unsigned char>(text[1])];
  if (2 * addressBytes != kDigitLeads.leads[i]) return false;
  const uint32_t address = glanceAddress(text);
  bool near = false;
  for (const VersionLocation& location : versionLocations) {
    near |= location.targetAddress - address < kSRecordMostDataBytes;
  }
  return near;
}

// Calls `look(start, i)` for the lines that can have their low address
// digits at `mark`, the farthest lead (i) first: lines in file order, until
// it returns true. Usually no line starts at any lead, or at one: which one
// varies from line to line, so that it is picked without a branch.
template <typename Look>
bool looksAround(uint64_t mark, const TextReader& reader, Look&& look) {
  for (unsigned starts = linesStartingBefore(mark, reader); starts != 0; starts &= starts - 1) {
    const size_t i = kLowestBits.of[starts];
    if (look(mark - kDigitLeads.leads[i], i)) return true;
  }
  return false;
}

// Decodes the line at `start`, which may start at or cover a location;
// true when it carries the version, which it notes in `*read` with the
// line's number. Otherwise notes what it missed by: a refused line whose
// address is a location failed its checksum.
bool explainLine(uint64_t start, TextReader& reader, SRecordLine& record,
                 const std::string& name, ImageRead* read) {
  record.reset();
  const RecordPosition line = RecordPosition::line(reader.lineNumberAt(start));
  if (!decodeSRecordLine(record, reader.lineHeadAt(start))) {
    if (findVersionLocation(record.address) != nullptr) {
      read->missed.noteChecksumFailure(line.value);
    }
    return false;
  }
  if (takesVersion(record, name, read)) {
    read->position = line;
    return true;
  }
  read->missed.noteRecord(record.address, static_cast<uint64_t>(record.dataLength), line);
  return false;
}

// The version alone: the lines at a location that the candidate scan
// points at.
ReadEnd findVersion(TextReader& reader, CandidateScan scan, const std::string& name,
                    ImageRead* read) {
  SRecordLine record;  // its data area starts zero and serves every line
  return reader.forEachMark(scan, [&](uint64_t mark) {
    return looksAround(mark, reader, [&](uint64_t start, size_t i) {
      return mayStartAtVersionLocation(reader.textAt(start), i) &&
             givesVersion(start, reader, record, name, read);
    });
  });
}

// Explained: the lines at or just below a location that the near scan
// points at, numbered; and the 0x1A that ends the text early.
ReadEnd explainVersion(TextReader& reader, CandidateScan nearScan, File& file,
                       const std::string& name, ImageRead* read) {
  SRecordLine record;
  const ReadEnd end = reader.forEachMark(nearScan, [&](uint64_t mark) {
    return looksAround(mark, reader, [&](uint64_t start, size_t i) {
      return mayStartNearVersionLocation(reader.textAt(start), i) &&
             explainLine(start, reader, record, name, read);
    });
  });
  if (const auto textEnd = reader.textEnd(); textEnd && *textEnd < file.size()) {
    read->missed.textEnd = *textEnd;
    read->missed.bytesAfterTextEnd = file.size() - *textEnd - 1;
  }
  return end;
}

}  // namespace

ImageRead findSrecVersionLine(File& file, const std::string& name, Detail detail,
                              const CandidateScanner& scanner, size_t blockSize) {
  const bool explain = detail == Detail::kExplained;
  TextReader reader(file, kSRecordLineSpan, kCandidateReach, blockSize);
  ImageRead read;
  const ReadEnd end = explain ? explainVersion(reader, scanner.nearScan, file, name, &read)
                              : findVersion(reader, scanner.scan, name, &read);
  endImageRead(end, &read);
  return read;
}
