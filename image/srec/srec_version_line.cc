#include "image/srec/srec_version_line.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "image/address_fields.h"
#include "image/hex_digits.h"
#include "image/open_image.h"
#include "image/srec/srec_candidates.h"
#include "image/srec/srec_scan_plan.h"
#include "image/srec/srecord_line.h"
#include "platform/disk.h"
#include "version/version_locations.h"

const TextSyntax kSRecordSyntax{"S-record", 'S'};

namespace {

// Bit i set when a line that can have its low address digits at the text
// `mark` starts the i-th lead before it, by the look of `looks` (the plan's
// lineStarts or nearLineStarts): one word compared for each lead, without
// a branch on the text.
unsigned linesStartingBefore(const char* mark, const SrecScanPlan& plan,
                             const LineStart* looks) {
  unsigned starts = 0;
  for (size_t i = 0; i < plan.leads.count; ++i) {
    // Before the file's start the reader holds a line feed and zeros, so a
    // line at the start is seen as any other, and none before it.
    const LineStart& look = looks[i];
    uint64_t word;
    std::memcpy(&word, mark - plan.leads.leads[i] - 1, sizeof word);
    starts |= unsigned{(word & look.mask) == look.value} << i;
  }
  return starts;
}

// Whether the line at `text`, which starts as the plan's lineStarts look
// for, can start at a version location with its low address digits the
// i-th lead in: its type has that many address digits, and those spell a
// location's address in either letter case. The characters may run past
// the line's end; a line that qualifies has them all.
bool mayStartAtVersionLocation(const char* text, size_t i, const SrecScanPlan& plan) {
  const size_t addressBytes =
      srecord_internal::kAddressBytesByTypeChar[static_cast<unsigned char>(text[1])];
  const AddressTexts& texts = plan.addressTexts[i];
  uint64_t word;
  std::memcpy(&word, text + 4, sizeof word);
  word = (word | 0x2020202020202020) & texts.mask;  // letters to lower case
  return (2 * addressBytes == plan.leads.leads[i]) & (texts.slots[texts.slotOf(word)] == word);
}

// Takes the version of the decoded `record` into `*read`, when it
// carries one.
bool takesVersion(const SRecordLine& record, const SrecScanPlan& plan, const std::string& name,
                  ImageRead* read) {
  const auto version = decideRecord(plan.locations, record.address,
                                    static_cast<uint64_t>(record.dataLength), record.data.data(),
                                    name);
  if (!version) return false;
  read->version = *version;
  read->address = record.address;
  return true;
}

// Whether the line at `line`, all of whose head lies before `limit`, is no
// S-record line; false also when its head runs to `limit`, where what
// follows is not known.
bool refusedWhole(const char* line, const char* limit) {
  // A look at its digits and checksum tells as decoding would, faster: a
  // file whose every line is at a location has each of them looked at.
  return lookAtSRecordLine(line, static_cast<size_t>(limit - line)) == SRecordLook::kRefused;
}

// Decodes the line at `start`; true when it carries the version, which it
// notes in `*read`.
bool givesVersion(uint64_t start, TextReader& reader, SRecordLine& record,
                  const SrecScanPlan& plan, const std::string& name, ImageRead* read) {
  record.reset();
  return decodeSRecordLine(record, reader.lineHeadReadWholeAt(start)) &&
         takesVersion(record, plan, name, read);
}

// The index of the lowest set bit of each value of up to three bits, one
// for each lead: a look-up, not a loop, since the bit varies from line to
// line.
constexpr struct LowestBits {
  uint8_t of[1 << 3] = {};
  constexpr LowestBits() {
    for (unsigned bits = 1; bits < (1u << 3); ++bits) {
      while ((bits >> of[bits] & 1) == 0) ++of[bits];
    }
  }
} kLowestBits;

// The address of the line at `text`, which starts with 'S', read at a
// glance: `addressBytes` pairs of characters from its fifth on, each taken
// as a hex digit without a check. Exact when they all are hex digits; any
// other value only costs the line a full decoding.
uint32_t glanceAddress(const char* text, size_t addressBytes) {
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

// Whether the line at `text`, which starts as the plan's nearLineStarts
// look for, can start at a location or cover one, with its low address
// digits the i-th lead in: its type has that many address digits (a type
// that is no hex digit may have any number), and its address is a
// location's or below one by less than the data bytes that its count gives
// (a count that is no number: by at most a line's data bytes). A field
// plan's line may also stop short of its location by the fields' reach.
bool mayStartNearVersionLocation(const char* text, size_t i, const SrecScanPlan& plan) {
  const size_t lead = plan.leads.leads[i];
  const size_t addressBytes =
      hex_digits::hexDigit(text[1]) < 0
          ? lead / 2
          : srecord_internal::kAddressBytesByTypeChar[static_cast<unsigned char>(text[1])];
  if (2 * addressBytes != lead) return false;
  const uint32_t address = glanceAddress(text, addressBytes);
  const int high = hex_digits::hexDigit(text[2]), low = hex_digits::hexDigit(text[3]);
  const int dataBytes = (high | low) < 0 ? static_cast<int>(plan.nearBelow) + 1
                                         : (high << 4 | low) - static_cast<int>(addressBytes) - 1;
  const uint32_t below = std::min<uint32_t>(
      plan.nearBelow, static_cast<uint32_t>(std::max(dataBytes, 1) - 1) + plan.fieldReach);
  bool near = false;
  for (const VersionLocation& location : plan.locations.locations) {
    near |= location.targetAddress - address <= below;
  }
  return near;
}

// Calls `look(start, i)` for the lines that can have their low address
// digits at `mark`, the farthest lead (i) first: lines in file order, until
// it returns true. Usually no line starts at any lead, or at one: which one
// varies from line to line, so that it is picked without a branch.
template <typename Look>
bool looksAround(uint64_t mark, const TextReader& reader, const SrecScanPlan& plan,
                 const LineStart* looks, Look&& look) {
  for (unsigned starts = linesStartingBefore(reader.textAt(mark), plan, looks); starts != 0;
       starts &= starts - 1) {
    const size_t i = kLowestBits.of[starts];
    if (look(mark - plan.leads.leads[i], i)) return true;
  }
  return false;
}

// How far past a mark the look at its line reads: to the end of the widest
// address, 8 characters past the mark at the most.
constexpr size_t kLookAhead = 8;

// The scan of `pattern`, keeping only the marks where a line that
// `mayStart` lets through can have its low address digits, and the text's
// end: what the reading looks at, found by the thread that scans, while
// the text is in its core's cache.
template <typename MayStart>
size_t scanKeeping(const CandidateScanner& scanner, const CandidatePattern& pattern,
                   const SrecScanPlan& plan, const LineStart* looks, MayStart&& mayStart,
                   const char* text, size_t from, size_t end, uint32_t* marks,
                   LineTally* tally) {
  const size_t count = scanner.scan(pattern, text, from, end, marks, tally);
  size_t kept = 0;
  for (size_t m = 0; m < count; ++m) {
    const char* mark = text + marks[m];
    // The look reads up to a line's address digits, past the scan's end for
    // a mark just before it, where a scan may not look: such a mark stays,
    // for the reading to look at with the text held.
    bool keep = *mark == kTextEnd || marks[m] + kLookAhead > end;
    for (unsigned starts = linesStartingBefore(mark, plan, looks); starts != 0 && !keep;
         starts &= starts - 1) {
      const size_t i = kLowestBits.of[starts];
      keep = mayStart(mark - plan.leads.leads[i], i, plan);
    }
    marks[kept] = marks[m];
    kept += keep;
  }
  return kept;
}

// The address of a line that decoding refused, where it can be told: the
// one decoded, or for a line refused at its type or count, the one its
// address digits spell at its type's width (`addressBytes` for a type that
// is no hex digit).
std::optional<uint32_t> refusedAddress(const LineVerdict& verdict, const SRecordLine& record,
                                       std::string_view head, size_t addressBytes) {
  if (verdict.addressRead) return record.address;
  if (verdict.fault != LineFault::kNotHexDigit && verdict.fault != LineFault::kShortCount) {
    return std::nullopt;
  }
  return refusedLineAddress(head, addressBytes);
}

// Decodes the line at `start`, which may start at or cover a location with
// its low address digits `lead` characters in; true when it carries the
// version, which it notes in `*read` with the line's number. Otherwise
// notes what it missed by.
bool explainLine(uint64_t start, size_t lead, TextReader& reader, SRecordLine& record,
                 const SrecScanPlan& plan, const std::string& name, ImageRead* read) {
  record.reset();
  // Lines are counted only for the lines a reading names.
  const auto line = [&] { return RecordPosition::line(reader.lineNumberAt(start)); };
  const std::string_view head = reader.lineHeadReadWholeAt(start);
  const LineVerdict verdict = decodeSRecordLine(record, head);
  if (!verdict) {
    const std::optional<uint32_t> address = refusedAddress(verdict, record, head, lead / 2);
    if (address && findVersionLocation(plan.locations, *address) != nullptr) {
      noteRefusedLine(verdict, head, line().value, &read->missed);
    }
    return false;
  }
  if (takesVersion(record, plan, name, read)) {
    read->position = line();
    return true;
  }
  read->missed.noteRecord(plan.locations, record.address,
                          static_cast<uint64_t>(record.dataLength), line, record.data.data(),
                          sRecordLimit(record.type, record.address));
  return false;
}

// The version alone: the lines at a location that the candidate scan
// points at.
ReadEnd findVersion(TextReader& reader, const CandidateScanner& scanner,
                    const SrecScanPlan& plan, const std::string& name, ImageRead* read) {
  SRecordLine record;  // its data area starts zero and serves every line
  const auto scan = [&](const char* text, size_t from, size_t end, uint32_t* marks,
                        LineTally* tally) {
    return scanKeeping(scanner, plan.locationPattern, plan, plan.lineStarts,
                       mayStartAtVersionLocation, text, from, end, marks, tally);
  };
  // Blocks read ahead are each one read: the thread that scans one also
  // decodes the lines it marks that the block holds whole, and drops those
  // that are no S-record line, so that the reader sees only the lines that
  // may carry the version.
  const BlockScan aheadScan = [&scanner, &plan](const char* text, size_t from, size_t end,
                                                uint32_t* marks, LineTally* tally) {
    const auto mayGiveVersion = [limit = text + end](const char* line, size_t i,
                                                      const SrecScanPlan& plan) {
      return mayStartAtVersionLocation(line, i, plan) && !refusedWhole(line, limit);
    };
    return scanKeeping(scanner, plan.locationPattern, plan, plan.lineStarts, mayGiveVersion,
                       text, from, end, marks, tally);
  };
  return reader.forEachMark(
      scan,
      [&](uint64_t mark) {
        return looksAround(mark, reader, plan, plan.lineStarts, [&](uint64_t start, size_t i) {
          return mayStartAtVersionLocation(reader.textAt(start), i, plan) &&
                 givesVersion(start, reader, record, plan, name, read);
        });
      },
      aheadScan);
}

// Explained: the lines at or just below a location that the near scan
// points at, numbered; the 0x1A that ends the text early; and whether any
// line starts like an S-record at all.
ReadEnd explainVersion(TextReader& reader, const CandidateScanner& scanner,
                       const SrecScanPlan& plan, File& file, const std::string& name,
                       ImageRead* read) {
  SRecordLine record;
  const auto scan = [&](const char* text, size_t from, size_t end, uint32_t* marks,
                        LineTally* tally) {
    return scanKeeping(scanner, plan.nearPattern, plan, plan.nearLineStarts,
                       mayStartNearVersionLocation, text, from, end, marks, tally);
  };
  const ReadEnd end = reader.forEachMark(scan, [&](uint64_t mark) {
    return looksAround(mark, reader, plan, plan.nearLineStarts, [&](uint64_t start, size_t i) {
      return mayStartNearVersionLocation(reader.textAt(start), i, plan) &&
             explainLine(start, plan.leads.leads[i], reader, record, plan, name, read);
    });
  });
  read->missed.noteTextEnd(kSRecordSyntax, reader.textEnd(), file.size(),
                           reader.tally().recordLine);
  return end;
}

// Decodes the line at `start`, which may hold a byte of a version field,
// and gives a data line's bytes to `fields`; true when they decide. A line
// that decoding refuses, explained, is noted when it may hold one.
bool takeFieldLine(uint64_t start, size_t lead, TextReader& reader, SRecordLine& record,
                   AddressFields& fields, bool explain, ImageRead* read) {
  record.reset();
  // Lines are counted only for the lines an explained reading names.
  const auto line = [&] { return RecordPosition::line(explain ? reader.lineNumberAt(start) : 0); };
  const std::string_view head = reader.lineHeadReadWholeAt(start);
  const LineVerdict verdict = decodeSRecordLine(record, head);
  if (!verdict) {
    const std::optional<uint32_t> address = refusedAddress(verdict, record, head, lead / 2);
    if (explain && address && fields.wants(*address, kSRecordMostDataBytes)) {
      noteRefusedLine(verdict, head, line().value, &read->missed);
    }
    return false;
  }
  if (record.type < 1 || record.type > 3) return false;  // no data line
  fields.take(record.address, record.data.data(), static_cast<uint64_t>(record.dataLength), line);
  return fields.decided();
}

// By address: the data lines that a scan of the field plan points at give
// the fields their bytes, until the fields decide; explained, the near
// scan, which counts lines.
ReadEnd readFields(TextReader& reader, const CandidateScanner& scanner, const SrecScanPlan& plan,
                   AddressFields& fields, bool explain, ImageRead* read) {
  SRecordLine record;
  const CandidatePattern& pattern = explain ? plan.nearPattern : plan.locationPattern;
  const auto scan = [&](const char* text, size_t from, size_t end, uint32_t* marks,
                        LineTally* tally) {
    return scanKeeping(scanner, pattern, plan, plan.nearLineStarts,
                       mayStartNearVersionLocation, text, from, end, marks, tally);
  };
  return reader.forEachMark(scan, [&](uint64_t mark) {
    return looksAround(mark, reader, plan, plan.nearLineStarts, [&](uint64_t start, size_t i) {
      return mayStartNearVersionLocation(reader.textAt(start), i, plan) &&
             takeFieldLine(start, plan.leads.leads[i], reader, record, fields, explain, read);
    });
  });
}

// The whole reading by address of `reader`'s file.
ImageRead readSrecByAddress(TextReader& reader, File& file, const CandidateScanner& scanner,
                            const std::string& name, const ReadRequest& request) {
  const SrecScanPlan& plan = request.plans->plan(makeSrecFieldPlan);
  const bool explain = request.detail == Detail::kExplained;
  AddressFields fields(request.locations());
  ImageRead read;
  ReadEnd end = readFields(reader, scanner, plan, fields, explain, &read);
  if (explain) {
    read.missed.noteTextEnd(kSRecordSyntax, reader.textEnd(), file.size(),
                            reader.tally().recordLine);
  }
  if (end == ReadEnd::kEnd || end == ReadEnd::kStopped) {
    end = fields.conclude(name, &read, explain ? &read.missed : nullptr) ? ReadEnd::kStopped
                                                                         : ReadEnd::kEnd;
  }
  if (!explain) read.position.reset();
  endImageRead(end, file, reader.bytesRead(), &read);
  return read;
}

}  // namespace

ImageRead findSrecVersionLine(File& file, const std::string& name, const ReadRequest& request,
                              const CandidateScanner& scanner, size_t blockSize) {
  TextReader reader(file, kSRecordLineSpan, kCandidateReach, blockSize, request.pool,
                    readAheadHelpers(request.pool, file.size(), request.readAheadFrom));
  if (request.byAddress) return readSrecByAddress(reader, file, scanner, name, request);
  const SrecScanPlan& plan = request.plans->plan(makeSrecScanPlan);
  ImageRead read;
  const ReadEnd end = request.detail == Detail::kExplained
                          ? explainVersion(reader, scanner, plan, file, name, &read)
                          : findVersion(reader, scanner, plan, name, &read);
  endImageRead(end, file, reader.bytesRead(), &read);
  return read;
}
