// Reads an ELF file's records (elf_records.h) in load-address order, ties
// in table order, reading only the leading bytes of a record at a location,
// so that the reading's cost follows the tables, not the file. A damaged
// table gives no version.
#include "image/elf/elf_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "image/address_fields.h"
#include "image/elf/elf_records.h"
#include "image/missed_version.h"
#include "image/open_image.h"
#include "platform/disk.h"
#include "version/version_locations.h"

namespace {

// Read by address: how many records that overlap a field are noted before
// those that hold none of its bytes first are let go.
constexpr size_t kMostFieldRecords = 4096;

// One reading of the tables and records of an ELF file.
class ElfReading {
 public:
  ElfReading(File& file, const ReadRequest& request, const std::string& name, ImageRead* read)
      : walk_(file), set_(request.locations()), name_(name), read_(read),
        missed_(request.detail == Detail::kExplained ? &read->missed : nullptr) {
    if (request.byAddress) fields_.emplace(set_);
  }

  // Reads to the end of the tables: kStopped when a record gave the version,
  // kEnd without one, kError or kShrank when a read failed or fell short.
  ReadEnd run();
  // The file offset just past the bytes of the last read.
  uint64_t readTo() const { return walk_.readTo(); }

 private:
  // Notes in the near misses why the walk gave no records.
  void noteFault();
  // Decides `record`, or notes it as a near miss.
  bool take(const ElfRecord& record);
  // Notes `record`, at `address`, as a near miss; `data`: its leading data
  // bytes when it starts at a location.
  void noteMiss(const ElfRecord& record, uint32_t address, const uint8_t* data);
  // Reads the leading data bytes of `record`, which starts at `location`,
  // into `*data`; false when the read fails.
  bool readLeading(const ElfRecord& record, const VersionLocation& location,
                   std::vector<uint8_t>* data);
  // Puts what the walk found into the result: the deciding record, or the
  // near misses, each named by its section.
  bool finish();
  // Read by address: feeds the records that hold bytes of version fields
  // to the fields in the records' order, and concludes.
  bool finishByAddress();
  // Read by address: sorts the records noted in order and keeps those that
  // hold a field's byte before any other, so that many records over one
  // field keep memory small; reads nothing.
  void keepFieldHolders();
  bool sectionName(uint32_t offset, std::string* name) { return walk_.sectionName(offset, name); }
  bool readBytes(uint64_t offset, void* buffer, size_t size) {
    return walk_.readBytes(offset, buffer, size);
  }

  ElfRecordWalk walk_;
  const LocationSet& set_;
  const std::string& name_;
  ImageRead* read_;
  MissedVersion* missed_;  // null unless explained
  std::optional<ElfRecord> decided_;  // the first record in order that gave the version
  VersionClass version_;
  // Near misses, first in order.
  std::optional<ElfRecord> firstShort_, firstCovering_, firstRefused_;
  // Read by address: the fields, and the records that hold their bytes.
  std::optional<AddressFields> fields_;
  std::vector<ElfRecord> fieldRecords_;
};

ReadEnd ElfReading::run() {
  const bool whole = walk_.run([this](const ElfRecord& record) { return take(record); });
  if (missed_) noteFault();
  if (!whole || !finish()) return walk_.end();
  return decided_ ? ReadEnd::kStopped : ReadEnd::kEnd;
}

void ElfReading::noteFault() {
  switch (walk_.fault()) {
    case ElfFault::kNone:
      break;
    case ElfFault::kEmptyFile:
      missed_->emptyFile = true;
      break;
    case ElfFault::kNotElf:
      missed_->fileFault = FormatFault{ReasonCode::kNotFormat, "not an ELF file"};
      break;
    case ElfFault::kDamaged:
      *missed_ = MissedVersion();
      missed_->fileFault = FormatFault{ReasonCode::kDamagedStructure, walk_.why()};
      break;
  }
}

bool ElfReading::take(const ElfRecord& record) {
  // An address past 32 bits is no location, and nothing that starts there
  // covers one. A record after the deciding one in order is only checked.
  if (record.address > 0xFFFFFFFFu || (decided_ && !comesBefore(record, *decided_))) return true;
  if (fields_) {
    ElfRecord below32 = record;  // its bytes up to 0xFFFFFFFF, which alone can hold a field's
    below32.size = std::min(record.size, (uint64_t{1} << 32) - record.address);
    if (fields_->wants(below32.address, below32.size)) fieldRecords_.push_back(below32);
    if (fieldRecords_.size() == kMostFieldRecords) keepFieldHolders();
    return true;
  }
  const uint32_t address = static_cast<uint32_t>(record.address);
  std::vector<uint8_t> data;  // the leading data bytes of a record at a location
  if (const VersionLocation* location = findVersionLocation(set_, address)) {
    if (!readLeading(record, *location, &data)) return false;
    if (auto version = decideRecord(set_, address, record.size, data.data(), name_)) {
      decided_ = record;
      version_ = *version;
      return true;
    }
  }
  if (missed_) noteMiss(record, address, data.empty() ? nullptr : data.data());
  return true;
}

bool ElfReading::readLeading(const ElfRecord& record, const VersionLocation& location,
                             std::vector<uint8_t>* data) {
  const size_t staged = static_cast<size_t>(leadingBytesToRead(location, record.size));
  data->assign(std::max<size_t>(kVersionDataSpan, staged), 0);
  return readBytes(record.offset, data->data(), staged);
}

void ElfReading::noteMiss(const ElfRecord& record, uint32_t address, const uint8_t* data) {
  MissedVersion seen;
  seen.noteRecord(set_, address, record.size, RecordPosition::offset(record.offset), data);
  if (seen.refused && (!firstRefused_ || comesBefore(record, *firstRefused_))) {
    firstRefused_ = record;
  }
  if (seen.shortRecord && (!firstShort_ || comesBefore(record, *firstShort_))) {
    firstShort_ = record;
  }
  if (seen.covering && (!firstCovering_ || comesBefore(record, *firstCovering_))) {
    firstCovering_ = record;
  }
}

bool ElfReading::finish() {
  if (fields_) return finishByAddress();
  if (decided_) {
    if (decided_->name && !sectionName(*decided_->name, &read_->section)) return false;
    read_->version = version_;
    read_->address = static_cast<uint32_t>(decided_->address);
    read_->position = RecordPosition::offset(decided_->offset);
    return true;
  }
  if (!missed_) return true;
  for (const std::optional<ElfRecord>* kept : {&firstShort_, &firstCovering_}) {
    if (*kept) {
      const ElfRecord& r = **kept;
      missed_->noteRecord(set_, static_cast<uint32_t>(r.address), r.size,
                          RecordPosition::offset(r.offset));
    }
  }
  if (firstRefused_) {
    // Its leading bytes, read again, tell why the layout refused them.
    const ElfRecord& r = *firstRefused_;
    const uint32_t address = static_cast<uint32_t>(r.address);
    std::vector<uint8_t> data;
    if (!readLeading(r, *findVersionLocation(set_, address), &data)) return false;
    missed_->noteRecord(set_, address, r.size, RecordPosition::offset(r.offset), data.data());
    if (r.name && missed_->refused && !sectionName(*r.name, &missed_->refused->section)) {
      return false;
    }
  }
  if (firstShort_ && firstShort_->name &&
      !sectionName(*firstShort_->name, &missed_->shortRecord->section)) {
    return false;
  }
  return !firstCovering_ || !firstCovering_->name ||
         sectionName(*firstCovering_->name, &missed_->covering->section);
}

void ElfReading::keepFieldHolders() {
  std::sort(fieldRecords_.begin(), fieldRecords_.end(), RecordOrder());
  AddressFields held(set_);
  const auto zeros = [](uint64_t, size_t size, uint8_t* into) {
    std::memset(into, 0, size);
    return true;
  };
  const auto nowhere = [] { return RecordPosition::offset(0); };
  std::vector<ElfRecord> holders;
  for (const ElfRecord& record : fieldRecords_) {
    if (!held.wants(record.address, record.size)) continue;
    held.take(record.address, record.size, zeros, nowhere);
    holders.push_back(record);
  }
  fieldRecords_ = std::move(holders);
}

bool ElfReading::finishByAddress() {
  keepFieldHolders();
  for (const ElfRecord& record : fieldRecords_) {
    const auto readAt = [&](uint64_t offset, size_t size, uint8_t* into) {
      return readBytes(record.offset + offset, into, size);
    };
    const auto at = [&record] { return RecordPosition::offset(record.offset); };
    if (!fields_->take(record.address, record.size, readAt, at)) return false;
    if (fields_->decided()) break;
  }
  if (!fields_->conclude(name_, read_, missed_)) return true;
  decided_ = ElfRecord{read_->address, read_->position->value, 0, std::nullopt, 0};
  // The deciding section is the first in order that holds its field's first
  // byte: the one that gave it.
  const VersionLocation& location = *findVersionLocation(set_, read_->address);
  const uint64_t first = uint64_t{location.targetAddress} + location.versionOffset;
  for (const ElfRecord& record : fieldRecords_) {
    if (record.address <= first && first - record.address < record.size) {
      return !record.name || sectionName(*record.name, &read_->section);
    }
  }
  return true;
}

}  // namespace

ImageRead readElfFile(File& file, const std::string& name, const ReadRequest& request) {
  ImageRead read;
  ElfReading reading(file, request, name, &read);
  const ReadEnd end = reading.run();
  endImageRead(end, file, reading.readTo(), &read);
  return read;
}

ImageRead readElfImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  return readElfFile(*file, name, request);
}
