#include "image/missed_version.h"

#include <algorithm>

#include "image/printable_text.h"
#include "version/version_locations.h"

namespace {

// Line numbers of checksum failures named in a reason; the count says the rest.
constexpr size_t kNamedLines = 8;

// How many bytes after the 0x1A that ends the text are not read.
std::string bytesAfterTextEnd(uint64_t after) {
  return after == 1 ? std::string("the byte after it is not read")
                    : "the " + std::to_string(after) + " bytes after it are not read";
}

// "the record" or, for an ELF section, "the section NAME", the name's
// bytes shown safely: they come from the file.
std::string recordText(const std::string& section) {
  return section.empty() ? std::string("the record") : "the section " + printableText(section);
}

// One past the last 32-bit address: no record holds a byte there or after.
constexpr uint64_t kAddressesEnd = uint64_t{1} << 32;
const char* const kPastAddresses = "past the end of the 32-bit address space";

// An address of a record's span: there is none past 32 bits.
std::string spanAddressText(uint64_t address) {
  return addressText(std::min<uint64_t>(address, 0xFFFFFFFF));
}

// "N byte(s)".
std::string bytesText(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The `bytes` addresses from `first`: "0x86010-0x86013"; of a span that
// runs past 0xFFFFFFFF, the part within and how many bytes lie past;
// "past the end of the 32-bit address space" when it starts there.
std::string spanText(uint64_t first, uint64_t bytes) {
  const uint64_t last = first + bytes - 1;
  if (first >= kAddressesEnd) return kPastAddresses;
  const std::string within = addressText(first) + "-" + spanAddressText(last);
  if (last < kAddressesEnd) return within;
  return within + " and " + bytesText(last - kAddressesEnd + 1) + " " + kPastAddresses;
}

// "data bytes 16-19 (0x86010-0x86013)": where a location's version bytes lie.
std::string versionBytesText(uint32_t address, uint64_t first, uint64_t bytes) {
  return "data bytes " + std::to_string(first) + "-" + std::to_string(first + bytes - 1) + " (" +
         spanText(uint64_t{address} + first, bytes) + ")";
}

// Whether the short record's version bytes run past 0xFFFFFFFF, where no
// record holds them.
bool pastAddresses(const MissedVersion::ShortRecord& r) {
  return uint64_t{r.address} + r.versionOffset + r.versionBytes > kAddressesEnd;
}

// Whether no record of the short one's format can carry what it needs.
bool beyondLimit(const MissedVersion::ShortRecord& r) {
  return r.limit.what != nullptr && r.required > r.limit.formatMost;
}

// The block size that srec_cat is told to write records of that hold
// `required` data bytes: a power of two, so that records start at aligned
// addresses as locations do, up to the 255 bytes an Intel HEX record carries.
uint64_t blockSizeHolding(uint64_t required) {
  uint64_t size = 32;
  while (size < required && size < 256) size *= 2;
  return size < 256 ? size : 255;
}

std::string shortRecordReason(const MissedVersion::ShortRecord& r) {
  const std::string record = recordText(r.section) + " at " + addressText(r.address);
  std::string reason = record + " (" + placeText(r.at) + ") has " +
                       std::to_string(r.dataLength) +
                       (r.dataLength == 1 ? " data byte" : " data bytes") +
                       "; the version is read from " +
                       versionBytesText(r.address, r.versionOffset, r.versionBytes);
  if (pastAddresses(r)) return reason + ", which no record can hold";
  reason += ", so it needs " + std::to_string(r.required);
  if (beyondLimit(r)) {
    reason += std::string("; ") + r.limit.what + " carries at most " +
              std::to_string(r.limit.mostDataBytes) + " data bytes";
  }
  return reason;
}

std::string refusedVersionReason(const MissedVersion::RefusedVersion& r) {
  const std::string where = recordText(r.section) + " at " + addressText(r.address) + " (" +
                            placeText(r.at) + ")";
  const uint64_t at = uint64_t{r.versionOffset} + r.refusal.at;
  const std::string byte =
      "data byte " + std::to_string(at) + " (" + addressText(r.address + at) + ")";
  if (r.refusal.empty) {
    return where + " holds an empty version string: " + byte + ", the first of " +
           layoutName(r.layout) + ", is NUL";
  }
  return where + " holds " + characterText(r.refusal.byte) + " at " + byte +
         ", in the version string of " + layoutName(r.layout) + " at data bytes " +
         std::to_string(r.versionOffset) + "-" +
         std::to_string(uint64_t{r.versionOffset} + r.layout.size - 1) +
         ": only printable ASCII may come before its first NUL";
}

std::string damagedLineReason(const MissedVersion::DamagedLine& d) {
  const std::string line = "line " + std::to_string(d.line);
  if (d.kind == MissedVersion::DamagedLine::kNotHexDigit) {
    return line + " holds " + characterText(d.character) + " where a hex digit belongs";
  }
  if (d.kind == MissedVersion::DamagedLine::kShortCount) {
    return line + " has a byte count of " + std::to_string(d.character) +
           ", too few for its address and checksum";
  }
  return line + " is cut short";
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

// A version field's span of addresses: "0x82000-0x82003".
std::string fieldText(const MissedVersion::FieldMiss& f) {
  return addressText(f.start) + "-" + addressText(f.start + f.size - 1);
}

// Why a field that runs past 0xFFFFFFFF, which no record can hold whole,
// gives no version; "" for a field within 32-bit addresses.
std::string pastAddressesText(const MissedVersion::FieldMiss& f) {
  const uint64_t last = f.start + f.size - 1;
  if (last < kAddressesEnd) return "";
  if (f.start >= kAddressesEnd) {
    return "the version field at " + addressText(f.location) + "+" + std::to_string(f.offset) +
           " lies " + kPastAddresses;
  }
  return "the version field at " + addressText(f.start) + "-0xFFFFFFFF runs " +
         bytesText(last - kAddressesEnd + 1) + " " + kPastAddresses;
}

std::string fieldMissText(const MissedVersion::FieldMiss& f) {
  using Miss = MissedVersion::FieldMiss;
  const std::string past = pastAddressesText(f);
  if (!past.empty()) return past;
  switch (f.kind) {
    case Miss::kNotHeld:
      return "no record holds " + fieldText(f);
    case Miss::kHeldInPart:
      return "records hold " + std::to_string(f.heldBytes) + " of the " + std::to_string(f.size) +
             " bytes at " + fieldText(f);
    case Miss::kErased:
      return fieldText(f) + " is erased (every byte 0xFF)";
    case Miss::kRefused:
      break;
  }
  if (f.refusal.empty) return fieldText(f) + " holds an empty version string";
  return fieldText(f) + " holds " + characterText(f.refusal.byte) + " at " +
         addressText(f.start + f.refusal.at) + ", in the version string of " +
         layoutName(f.layout) + ": only printable ASCII may come before its first NUL";
}

// The code of a field's miss.
ReasonCode fieldMissCode(const MissedVersion::FieldMiss& f) {
  using Miss = MissedVersion::FieldMiss;
  if (f.start + f.size > kAddressesEnd) return ReasonCode::kFieldPastAddresses;
  switch (f.kind) {
    case Miss::kNotHeld: return ReasonCode::kFieldNotHeld;
    case Miss::kHeldInPart: return ReasonCode::kFieldHeldInPart;
    case Miss::kErased: return ReasonCode::kFieldErased;
    case Miss::kRefused: break;
  }
  return ReasonCode::kFieldRefused;
}

// Why reading by address found no version: each location's field in turn,
// coded by the first location's.
NoVersionReason fieldsReason(const MissedVersion& missed) {
  std::string text = "read by address, no version field gives a version: ";
  for (size_t i = 0; i < missed.fields.size(); ++i) {
    text += (i == 0 ? "" : "; ") + fieldMissText(missed.fields[i]);
  }
  if (const auto& span = missed.imageSpan) {
    text += "; the file's bytes stand at " + spanAddressText(span->first) + "-" +
            spanAddressText(span->last) + " (" + span->placedBy + " sets where)";
  }
  const ReasonCode code =
      missed.fields.empty() ? ReasonCode::kFieldNotHeld : fieldMissCode(missed.fields[0]);
  return {code, text};
}

// The hint for a record of objcopy's 16 bytes, too short: how to read it.
std::string objcopyHint(const MissedVersion::ShortRecord& r) {
  return "; objcopy writes Intel HEX records of 16 data bytes: --by-address reads the version "
         "across records, or srec_cat -intel -Output_Block_Size " +
         std::to_string(blockSizeHolding(r.required)) + " writes records long enough";
}

// Why the records read gave no version, by the first of their faults; none
// when they had none.
std::optional<NoVersionReason> recordFaultReason(const MissedVersion& missed) {
  if (missed.shortRecord) {
    const MissedVersion::ShortRecord& r = *missed.shortRecord;
    const bool hinted = missed.syntax != nullptr && missed.syntax->objcopyWrites16 &&
                        r.dataLength == 16 && !beyondLimit(r) && !pastAddresses(r);
    return NoVersionReason{ReasonCode::kShortRecord,
                           shortRecordReason(r) + (hinted ? objcopyHint(r) : "")};
  }
  if (missed.lineCutByTextEnd && missed.textEnd) {
    const std::string cut = "a byte 0x1A at offset " + std::to_string(*missed.textEnd) +
                            " cuts line " + std::to_string(*missed.lineCutByTextEnd) + " short";
    return NoVersionReason{ReasonCode::kLineCutByTextEnd,
                           missed.bytesAfterTextEnd == 0
                               ? cut
                               : cut + "; " + bytesAfterTextEnd(missed.bytesAfterTextEnd)};
  }
  if (missed.damaged) {
    return NoVersionReason{ReasonCode::kDamagedLine, damagedLineReason(*missed.damaged)};
  }
  if (missed.checksumFailures > 0) {
    return NoVersionReason{ReasonCode::kChecksumFailed, checksumReason(missed)};
  }
  if (const auto& r = missed.covering) {
    const std::string record =
        r->section.empty() ? "the record at " + placeText(r->at) : recordText(r->section);
    return NoVersionReason{ReasonCode::kCoveringRecord,
                           record + " spans " + addressText(r->start) + "-" +
                               addressText(r->end) + " and covers " + addressText(r->location) +
                               ", but a version record must start there"};
  }
  return std::nullopt;
}

// "the byte 0x1A at offset N ends the text" and what follows it.
std::string textEndText(const MissedVersion& missed) {
  return "a byte 0x1A at offset " + std::to_string(*missed.textEnd) + " ends the text";
}

// Why the file as a whole gave no version: what it is not, or where its
// text ends; none when neither tells.
std::optional<NoVersionReason> fileReason(const MissedVersion& missed) {
  if (missed.emptyFile) return NoVersionReason{ReasonCode::kEmptyFile, "the file is empty"};
  if (missed.noRecordLine && missed.syntax != nullptr) {
    const std::string start = std::string("'") + missed.syntax->recordStart + "'";
    if (missed.textEnd && missed.bytesAfterTextEnd > 0) {
      return NoVersionReason{ReasonCode::kTextEndsFirst,
                             textEndText(missed) + " before any line starts with " + start +
                                 "; " + bytesAfterTextEnd(missed.bytesAfterTextEnd)};
    }
    return NoVersionReason{ReasonCode::kNotFormat, std::string("not ") + missed.syntax->name +
                                                       " text: no line starts with " + start};
  }
  if (missed.fileFault) return NoVersionReason{missed.fileFault->code, missed.fileFault->text};
  if (missed.textEnd && missed.bytesAfterTextEnd > 0) {
    const std::string after = bytesAfterTextEnd(missed.bytesAfterTextEnd);
    return NoVersionReason{ReasonCode::kTextEnd, textEndText(missed) + "; " + after};
  }
  return std::nullopt;
}

}  // namespace

void MissedVersion::noteRecord(const LocationSet& set, uint32_t address, uint64_t dataLength,
                               RecordPosition at, const uint8_t* leadingData,
                               RecordLimit limit) {
  noteRecord(set, address, dataLength, [at] { return at; }, leadingData, limit);
}

void MissedVersion::noteRecord(const LocationSet& set, uint32_t address, uint64_t dataLength,
                               const std::function<RecordPosition()>& at,
                               const uint8_t* leadingData, RecordLimit limit) {
  if (const VersionLocation* location = findVersionLocation(set, address)) {
    const uint64_t required = requiredDataLength(*location);
    const uint64_t held = dataWithin32Bits(address, dataLength);
    if (!shortRecord && held < required) {
      shortRecord = ShortRecord{address, dataLength, location->versionOffset, required, at(), "",
                                location->layout.size, limit};
    }
    if (!refused && held >= required && leadingData != nullptr) {
      const uint32_t offset = location->versionOffset;
      if (const auto refusal = layoutRefusal(location->layout, leadingData + offset)) {
        refused = RefusedVersion{address, offset, location->layout, *refusal, at(), ""};
      }
    }
    return;
  }
  if (covering || dataLength == 0) return;
  const uint64_t end = std::min<uint64_t>(uint64_t{address} + dataLength - 1, 0xFFFFFFFF);
  for (const VersionLocation& location : set.locations) {
    if (location.targetAddress > address && location.targetAddress <= end) {
      covering = CoveringRecord{address, end, location.targetAddress, at(), ""};
      return;
    }
  }
}

void MissedVersion::noteDamagedLine(const DamagedLine& line) {
  if (line.kind == DamagedLine::kCutByTextEnd) {
    lineCutByTextEnd = line.line;
  } else if (!damaged) {
    damaged = line;
  }
}

void MissedVersion::noteChecksumFailure(uint64_t line) {
  if (checksumLines.size() < kNamedLines) checksumLines.push_back(line);
  ++checksumFailures;
}

void MissedVersion::noteTextEnd(const TextSyntax& textSyntax, std::optional<uint64_t> end,
                                uint64_t fileSize, bool recordLine) {
  syntax = &textSyntax;
  if (end && *end < fileSize) {
    textEnd = *end;
    bytesAfterTextEnd = fileSize - *end - 1;
  }
  emptyFile = fileSize == 0;
  noRecordLine = !recordLine;
}

NoVersionReason explainNoVersion(const MissedVersion& missed, const LocationSet& set) {
  if (missed.refused) {
    return {ReasonCode::kRefusedVersion, refusedVersionReason(*missed.refused)};
  }
  // A fault that ended the reading comes before what the records before it
  // missed by: it may have cut them short.
  if (missed.structureFault) return {missed.structureFault->code, missed.structureFault->text};
  if (auto reason = recordFaultReason(missed)) return *reason;
  if (auto reason = fileReason(missed)) return *reason;
  if (missed.byAddress) return fieldsReason(missed);
  return {ReasonCode::kNoRecordAtLocation,
          "no record starts at a version location (" + locationListText(set) + ")"};
}

std::string noVersionReason(const MissedVersion& missed, const LocationSet& set) {
  return explainNoVersion(missed, set).text;
}

std::string cutRecordReason(uint64_t offset) {
  return "the record at offset " + std::to_string(offset) + " runs past the end of the file";
}

std::string passedOverText(const MissedVersion& missed) {
  std::string text;
  for (const MissedVersion::FieldMiss& field : missed.fields) {
    text += (text.empty() ? "" : "; ") + fieldMissText(field);
  }
  return text;
}
