// An Intel HEX reading follows the base that records of type 02 and 04 set.
// While the base is a multiple of 64 KiB, as objcopy and srec_cat write it,
// a record at a location has the location's low 16 bits in its address
// field, and the scan marks only such lines (explained, also those that
// start up to a line's data below one) and the records of type 01, 02 and
// 04; under any other base it marks every line.
#include "image/ihex/ihex_image.h"

#include <memory>
#include <optional>

#include "image/address_fields.h"
#include "image/ihex/ihex_line.h"
#include "image/open_image.h"
#include "image/ihex/ihex_scan_plan.h"
#include "platform/disk.h"
#include "version/version_locations.h"

// objcopy writes Intel HEX records of 16 data bytes, and has no option
// for longer ones; srec_cat's carry what an Intel HEX record can.
const TextSyntax kIhexSyntax{"Intel HEX", ':', true};

namespace {

// One reading of the records of a file, in file order.
class IhexReading {
 public:
  // With `fields`, reads by address: `plan` is a field plan, whose scans
  // pass the data records that may hold the fields' bytes.
  IhexReading(TextReader& reader, const IhexScanPlan& plan, const std::string& name,
              bool explain, ImageRead* read, AddressFields* fields = nullptr)
      : reader_(reader), plan_(plan), name_(name), explain_(explain), read_(read),
        fields_(fields), pattern_(explain ? &plan.nearPattern : &plan.locationPattern) {}

  // The scan for the base as it now stands.
  size_t scan(const IhexScanner& scanner, const char* text, size_t from, size_t end,
              uint32_t* marks, LineTally* tally) const {
    return scanFor(plan_, explain_, pattern_, scanner, text, from, end, marks, tally);
  }

  // The scan of `pattern` (null: every line) with the plan's exact look at
  // the address of each line it marks; safe on several threads at once.
  static size_t scanFor(const IhexScanPlan& plan, bool near, const CandidatePattern* pattern,
                        const IhexScanner& scanner, const char* text, size_t from, size_t end,
                        uint32_t* marks, LineTally* tally) {
    if (pattern == nullptr) return scanner.scan(pattern, text, from, end, marks, tally);
    // The near pattern's scan goes by its tables, which pass fewer lines;
    // so does a field plan's location pattern, whose places are the near
    // pattern's.
    const size_t count =
        pattern == &plan.nearPattern || plan.fields
            ? scanner.scanNear(plan.nearLines, *pattern, text, from, end, marks, tally)
            : scanner.scan(pattern, text, from, end, marks, tally);
    return keepIhexMarks(plan, near, text, end, marks, count);
  }

  // Takes the line at `mark`; true when the reading ends there: at the
  // version, or at the end-of-file record.
  bool take(uint64_t mark);

  bool endOfFileRecord() const { return endOfFileRecord_; }

 private:
  // Takes the data record just decoded, at `address`, in the line that
  // `line` numbers when asked: true when it decides the reading.
  template <typename Line>
  bool takeData(uint32_t address, const Line& line);
  // Follows a new base; a scan for the other kind of base sees the rest.
  void setBase(uint32_t base);
  // Notes why the refused line at `mark`, when it is at a location, gave
  // no version.
  void noteRefused(const LineVerdict& verdict, std::string_view head, uint64_t mark);

  TextReader& reader_;
  const IhexScanPlan& plan_;
  const std::string& name_;
  const bool explain_;
  ImageRead* read_;
  AddressFields* fields_;  // null unless read by address
  const CandidatePattern* pattern_;  // null: every line
  uint32_t base_ = 0;
  bool endOfFileRecord_ = false;
  IhexRecord record_;
};

template <typename Line>
bool IhexReading::takeData(uint32_t address, const Line& line) {
  if (fields_) {
    fields_->take(address, record_.data, record_.count, line);
    return fields_->decided();
  }
  const auto version = decideRecord(plan_.locations, address, record_.count, record_.data, name_);
  if (version) {
    read_->version = *version;
    read_->address = address;
    if (explain_) read_->position = line();
    return true;
  }
  if (explain_) {
    read_->missed.noteRecord(plan_.locations, address, record_.count, line, record_.data,
                             kIhexRecordLimit);
  }
  return false;
}

bool IhexReading::take(uint64_t mark) {
  if (*reader_.textAt(mark - 1) != '\n') return false;  // no line starts there
  const std::string_view head = reader_.lineHeadReadWholeAt(mark);
  // Lines are counted only for the lines an explained reading names.
  const auto line = [&] {
    return RecordPosition::line(explain_ ? reader_.lineNumberAt(mark) : 0);
  };
  const LineVerdict verdict = decodeIhexLine(record_, head);
  if (!verdict) {
    if (explain_) noteRefused(verdict, head, mark);
    return false;
  }
  const uint32_t value = uint32_t{record_.data[0]} << 8 | record_.data[1];
  switch (record_.type) {
    case kIhexData:
      return takeData(base_ + record_.offset, line);
    case kIhexEndOfFile:
      endOfFileRecord_ = true;
      return true;
    case kIhexSegmentBase:
      if (record_.count == 2) setBase(value << 4);
      return false;
    case kIhexLinearBase:
      if (record_.count == 2) setBase(value << 16);
      return false;
    default:
      return false;
  }
}

void IhexReading::setBase(uint32_t base) {
  base_ = base;
  const CandidatePattern* aligned = explain_ ? &plan_.nearPattern : &plan_.locationPattern;
  const CandidatePattern* pattern = (base & 0xFFFF) == 0 ? aligned : nullptr;
  if (pattern != pattern_) {
    pattern_ = pattern;
    reader_.rescanAfterMark();
  }
}

void IhexReading::noteRefused(const LineVerdict& verdict, std::string_view head, uint64_t mark) {
  if (!verdict.addressRead || record_.type != kIhexData) return;
  const uint32_t address = base_ + record_.offset;
  if (fields_ ? !fields_->wants(address, kIhexMostBelow + 1)
              : findVersionLocation(plan_.locations, address) == nullptr) {
    return;
  }
  noteRefusedLine(verdict, head, reader_.lineNumberAt(mark), &read_->missed);
}

}  // namespace

ImageRead readIhexImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  return findIhexVersionRecord(*file, name, request);
}

ImageRead findIhexVersionRecord(File& file, const std::string& name, const ReadRequest& request,
                                const IhexScanner& scanner, size_t blockSize) {
  const bool explain = request.detail == Detail::kExplained;
  // By address, the scans of the field plan pass the records that may hold
  // the fields' bytes.
  std::optional<AddressFields> fields;
  if (request.byAddress) fields.emplace(request.locations());
  const bool near = explain;
  const IhexScanPlan& plan = request.plans->plan(fields ? makeIhexFieldPlan : makeIhexScanPlan);
  TextReader reader(file, kIhexLineSpan, kIhexReach, blockSize, request.pool,
                    readAheadHelpers(request.pool, file.size(), request.readAheadFrom));
  ImageRead read;
  IhexReading reading(reader, plan, name, explain, &read, fields ? &*fields : nullptr);
  // Read threads scan for a base that is a multiple of 64 KiB, as the
  // reading starts; a base record that changes it has the reader scan.
  const CandidatePattern* aligned = near ? &plan.nearPattern : &plan.locationPattern;
  ReadEnd end = reader.forEachMark(
      [&](const char* text, size_t from, size_t to, uint32_t* marks, LineTally* tally) {
        return reading.scan(scanner, text, from, to, marks, tally);
      },
      [&](uint64_t mark) { return reading.take(mark); },
      [&plan, near, &scanner, aligned](const char* text, size_t from, size_t to,
                                       uint32_t* marks, LineTally* tally) {
        return IhexReading::scanFor(plan, near, aligned, scanner, text, from, to, marks, tally);
      });
  if (reading.endOfFileRecord()) end = ReadEnd::kEnd;
  if (fields && (end == ReadEnd::kEnd || end == ReadEnd::kStopped)) {
    end = fields->conclude(name, &read, explain ? &read.missed : nullptr) ? ReadEnd::kStopped
                                                                          : ReadEnd::kEnd;
    if (!explain) read.position.reset();
  }
  if (explain && end != ReadEnd::kStopped) {
    read.missed.noteTextEnd(kIhexSyntax, reader.textEnd(), file.size(),
                            reader.tally().recordLine);
  }
  endImageRead(end, file, reader.bytesRead(), &read);
  return read;
}
