#include "image/srec_version_line.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "image/srec_candidates.h"
#include "image/srecord_line.h"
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

// The address texts for each lead of kDigitLeads.
struct AddressTextsByLead {
  AddressTexts byLead[kMaxLeads];
};

constexpr AddressTextsByLead kAddressTexts = [] {
  AddressTextsByLead all;
  for (size_t i = 0; i < kDigitLeads.count; ++i) all.byLead[i] = addressTexts(kDigitLeads.leads[i]);
  return all;
}();

// Whether a line starts at `start` whose type has its low address digits
// the I-th lead in: after a line feed, an 'S' and a type of that many
// address digits.
template <size_t I>
bool startsLineOfLead(const CandidateLineReader& reader, uint64_t start) {
  const char* text = reader.textAt(start);
  const size_t addressBytes =
      srecord_internal::kAddressBytesByTypeChar[static_cast<unsigned char>(text[1])];
  return reader.lineStartsAt(start) & (text[0] == 'S') &
         (2 * addressBytes == kDigitLeads.leads[I]);
}

// Whether the address of such a line, from its fifth character on, spells
// a location's address in either letter case. The characters may run past
// the line's end; a line that qualifies has them all.
template <size_t I>
bool spellsALocation(const char* text) {
  constexpr const AddressTexts& texts = kAddressTexts.byLead[I];
  uint64_t word;
  std::memcpy(&word, text + 4, sizeof word);
  word = (word | 0x2020202020202020) & texts.mask;  // letters to lower case
  return texts.slots[texts.slotOf(word)] == word;
}

// Looks for the version in the line, if one starts there, whose low
// address digits the I-th lead before `mark` are; true when found.
template <size_t I>
bool findsVersionBefore(uint64_t mark, const CandidateLineReader& reader,
                        SRecordLine& record, Outcome* outcome) {
  constexpr size_t lead = kDigitLeads.leads[I];
  if (mark < lead) return false;
  const uint64_t start = mark - lead;
  if (!startsLineOfLead<I>(reader, start) || !spellsALocation<I>(reader.textAt(start))) {
    return false;
  }
  record.reset();
  if (!decodeSRecordLine(record, reader.lineHeadAt(start))) return false;
  const auto version = decideRecord(record.address, static_cast<uint64_t>(record.dataLength),
                                    record.data.data(), outcome->name);
  if (!version) return false;
  outcome->version = *version;
  outcome->address = record.address;
  outcome->position = start;
  return true;
}

// Tries every lead before `mark`, the farthest first: lines in file order.
template <size_t... I>
bool findsVersionAround(uint64_t mark, const CandidateLineReader& reader,
                        SRecordLine& record, Outcome* outcome, std::index_sequence<I...>) {
  return (findsVersionBefore<I>(mark, reader, record, outcome) || ...);
}

}  // namespace

CandidateLineReader::Status findSrecVersionLine(File& file, CandidateScan scan,
                                                Outcome* outcome, size_t blockSize) {
  CandidateLineReader reader(file, kSRecordLineSpan, kCandidateReach, blockSize);
  SRecordLine record;  // its data area starts zero and serves every line
  return reader.forEachMark(scan, [&](uint64_t mark) {
    return findsVersionAround(mark, reader, record, outcome,
                              std::make_index_sequence<kDigitLeads.count>{});
  });
}
