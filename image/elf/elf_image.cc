// The records of an ELF file are its sections that occupy memory and have
// bytes in the file, each at its load address as binutils places it: the
// first loadable segment (in program header order) that holds the
// section's bytes in the file and its address in memory loads it at
// p_paddr + (sh_offset - p_offset); where none does, it stays at sh_addr.
// A file whose program headers all have p_paddr 0 and that has more than
// one loadable segment takes its virtual addresses as load addresses, as
// binutils does. A file without section headers (or with only the null
// entry) has its loadable segments as records. The records are taken in
// the order in which objcopy writes them and a flash tool programs them:
// lowest load address first, ties in table order. The reading checks each
// table against the file's size before it reads what the table points at,
// reads the tables in large blocks (but for their entries in a hole of a
// sparse file, which are null) and otherwise only the leading bytes of a
// record at a location, so that its cost follows the tables, not the file.
// The whole of both tables is always looked at: a damaged one gives no
// version.
#include "image/elf/elf_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "image/address_fields.h"
#include "image/elf/elf_layout.h"
#include "image/missed_version.h"
#include "image/open_image.h"
#include "image/printable_text.h"
#include "platform/disk.h"
#include "read/aligned_buffer.h"
#include "version/version_locations.h"

namespace {

// The loadable segments a reading keeps: far more than any linker writes,
// few enough that keeping them costs little memory.
constexpr size_t kMostLoadSegments = 65535;
// The longest section name that the reasons and the report give.
constexpr size_t kLongestName = 255;
// The most bytes of a table that one read asks for, into a buffer that
// starts on a cache line (the system copies into it at full speed) and
// stays in the core's cache while the entries are looked at: a table of a
// million sections takes some 250 reads.
constexpr size_t kTableBlock = 256 * 1024;

// One record: where it is loaded, where its bytes lie and how many.
struct ElfRecord {
  uint64_t address;
  uint64_t offset;
  uint64_t size;
  std::optional<uint32_t> name;  // a section's name in the name table; none for a segment
  uint64_t index;                // in its table
};

// Whether `a` comes before `b`: the lower load address, or the same one
// earlier in the table.
bool comesBefore(const ElfRecord& a, const ElfRecord& b) {
  return a.address != b.address ? a.address < b.address : a.index < b.index;
}

// Read by address: how many records that overlap a field are noted before
// those that hold none of its bytes first are let go.
constexpr size_t kMostFieldRecords = 4096;

// Whether `segment` holds `section`'s bytes in the file and its address
// in memory, by binutils' rule (ELF_SECTION_IN_SEGMENT).
bool holds(const ElfSegment& segment, const ElfSection& section, uint64_t bytes) {
  const bool inFile = section.offset >= segment.offset &&
                      section.offset - segment.offset <= segment.fileSize &&
                      bytes <= segment.fileSize - (section.offset - segment.offset);
  const bool inMemory = section.address >= segment.virtualAddress &&
                        section.address - segment.virtualAddress <= segment.memorySize &&
                        bytes <= segment.memorySize - (section.address - segment.virtualAddress);
  return inFile && inMemory;
}

// One reading of the tables and records of an ELF file.
class ElfReading {
 public:
  ElfReading(File& file, const ReadRequest& request, const std::string& name, ImageRead* read)
      : file_(file), fileSize_(file.size()), set_(request.locations()), name_(name),
        read_(read),
        missed_(request.detail == Detail::kExplained ? &read->missed : nullptr) {
    if (request.byAddress) fields_.emplace(set_);
  }

  // Reads to the end of the tables: kStopped when a record gave the version,
  // kEnd without one, kError or kShrank when a read failed or fell short.
  ReadEnd run();
  // The file offset just past the bytes of the last read.
  uint64_t readTo() const { return readTo_; }

 private:
  bool readHeader();
  // Reads section 0, which holds the counts that do not fit the header.
  bool takeFirstSection();
  bool readLoadSegments();
  // Keeps program header `index`, when it is a loadable segment with bytes
  // in the file.
  bool keepLoadSegment(uint64_t index, const ElfSegment& segment);
  bool readNameTable();
  bool walkSections();
  // walkSections for the file's form, `form`.
  template <typename Form>
  bool walkSectionsAs(const Form& form);
  // Checks section `index` against the file and takes it when it is a record.
  bool takeSection(uint64_t index, const ElfSection& section);
  bool walkLoadSegments();
  // Calls `visit(index, entry)` for each entry of `table` from `first` on
  // that `skip`, a look at its bytes alone, does not pass over; stops where
  // `visit` returns false. Reads the table in large blocks.
  template <typename Skip, typename Visit>
  bool forEachEntry(const ElfTable& table, uint64_t first, Skip skip, Visit&& visit);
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
  // The load address of `section`, which has `bytes` bytes in the file.
  uint64_t loadAddress(const ElfSection& section, uint64_t bytes) const;
  // The name at `offset` of the name table; "" when there is none there.
  bool sectionName(uint32_t offset, std::string* name);
  // Ends the reading without a version, for the reason `why`.
  bool damaged(std::string why);
  bool readBytes(uint64_t offset, void* buffer, size_t size);

  File& file_;
  const uint64_t fileSize_;
  const LocationSet& set_;
  const std::string& name_;
  ImageRead* read_;
  MissedVersion* missed_;  // null unless explained
  ElfHeader header_;
  std::vector<ElfSegment> loads_;  // the loadable segments with file bytes, in order
  bool virtualIsLoad_ = false;     // every p_paddr 0, several loadable segments
  ElfSection nameTable_;           // size 0: none
  std::optional<ElfRecord> decided_;  // the first record in order that gave the version
  VersionClass version_;
  // Near misses, first in order.
  std::optional<ElfRecord> firstShort_, firstCovering_, firstRefused_;
  // Read by address: the fields, and the records that hold their bytes.
  std::optional<AddressFields> fields_;
  std::vector<ElfRecord> fieldRecords_;
  ReadEnd end_ = ReadEnd::kEnd;  // why the reading stopped short
  uint64_t readTo_ = 0;
};

ReadEnd ElfReading::run() {
  if (!readHeader() || !readLoadSegments() || !readNameTable()) return end_;
  // A table of the null entry alone is no table.
  const bool whole = header_.sections.count > 1 ? walkSections() : walkLoadSegments();
  if (!whole || !finish()) return end_;
  return decided_ ? ReadEnd::kStopped : ReadEnd::kEnd;
}

bool ElfReading::readHeader() {
  if (fileSize_ == 0) {
    if (missed_) missed_->emptyFile = true;
    return false;
  }
  uint8_t bytes[elf::kLongestHeader];
  const size_t size = static_cast<size_t>(std::min<uint64_t>(fileSize_, sizeof bytes));
  if (!readBytes(0, bytes, size)) return false;
  if (!hasElfMagic(bytes, size)) {
    if (missed_) missed_->fileFault = FormatFault{ReasonCode::kNotFormat, "not an ELF file"};
    return false;
  }
  std::string fault = decodeElfHeader(bytes, size, fileSize_, &header_);
  if (fault.empty() && header_.sections.offset != 0) {
    fault = checkElfTables(header_, fileSize_, true);
    if (fault.empty() && !takeFirstSection()) return false;
  }
  if (fault.empty()) fault = checkElfTables(header_, fileSize_);
  return fault.empty() || damaged(fault);
}

bool ElfReading::takeFirstSection() {
  uint8_t entry[elf::kLongestEntry];
  if (!readBytes(header_.sections.offset, entry, header_.form.sectionEntrySize())) return false;
  takeExtendedCounts(decodeElfSection(header_.form, entry), &header_);
  return true;
}

template <typename Skip, typename Visit>
bool ElfReading::forEachEntry(const ElfTable& table, uint64_t first, Skip skip, Visit&& visit) {
  if (first >= table.count) return true;
  const size_t entrySize = static_cast<size_t>(table.entrySize);
  const uint64_t perBlock = std::max<uint64_t>(1, kTableBlock / entrySize);
  AlignedBuffer block(static_cast<size_t>(std::min(perBlock, table.count - first)) * entrySize,
                      false);
  const uint8_t* const entries = reinterpret_cast<const uint8_t*>(block.data());
  bool allPassed = true;  // the block before held only entries that `skip` passed
  for (uint64_t i = first; i < table.count;) {
    // After such a block, the entries may be a hole of a sparse file: zeros,
    // null entries, passed over without a read.
    const uint64_t at = table.offset + i * entrySize;
    const uint64_t inHole =
        allPassed ? std::min((file_.dataFrom(at) - at) / entrySize, table.count - i) : 0;
    if (inHole > 0) {
      i += inHole;
      continue;
    }
    const size_t n = static_cast<size_t>(std::min(perBlock, table.count - i));
    if (!readBytes(at, block.data(), n * entrySize)) return false;
    allPassed = true;
    const uint8_t* const end = entries + n * entrySize;
    for (const uint8_t* entry = entries; entry != end; entry += entrySize, ++i) {
      if (skip(entry)) continue;
      allPassed = false;
      if (!visit(i, entry)) return false;
    }
  }
  return true;
}

bool ElfReading::readLoadSegments() {
  bool anyPhysical = false;
  uint64_t loadsInMemory = 0;
  const auto none = [](const uint8_t*) { return false; };
  const bool read = forEachEntry(header_.segments, 0, none, [&](uint64_t i, const uint8_t* entry) {
    const ElfSegment segment = decodeElfSegment(header_.form, entry);
    anyPhysical |= segment.physicalAddress != 0;
    loadsInMemory += segment.type == elf::kLoad && segment.memorySize != 0;
    return keepLoadSegment(i, segment);
  });
  // Some linkers leave every p_paddr 0: binutils then loads the sections
  // at their virtual addresses, which one segment alone may still not be.
  virtualIsLoad_ = !anyPhysical && loadsInMemory > 1;
  return read;
}

bool ElfReading::keepLoadSegment(uint64_t index, const ElfSegment& segment) {
  if (segment.type != elf::kLoad || segment.fileSize == 0) return true;
  if (!elfBytesInFile(segment.offset, segment.fileSize, fileSize_)) {
    return damaged(pastTheEndReason("program header " + std::to_string(index) +
                                        " (a loadable segment)",
                                    segment.offset, segment.fileSize, fileSize_));
  }
  if (loads_.size() == kMostLoadSegments) {
    const std::string most = std::to_string(kMostLoadSegments);
    return damaged("the program header table holds more than " + most +
                   " loadable segments; fwver reads at most " + most);
  }
  loads_.push_back(segment);
  return true;
}

bool ElfReading::readNameTable() {
  const ElfTable& table = header_.sections;
  if (table.count == 0 || header_.nameTable == 0) return true;
  uint8_t entry[elf::kLongestEntry];
  if (!readBytes(table.offset + header_.nameTable * table.entrySize, entry, table.entrySize)) {
    return false;
  }
  const ElfSection section = decodeElfSection(header_.form, entry);
  if (section.type != elf::kStringTable) {
    return damaged(badNameTableReason(header_.nameTable, table.count));
  }
  if (!elfBytesInFile(section.offset, section.size, fileSize_)) {
    return damaged(pastTheEndReason(
        "section " + std::to_string(header_.nameTable) + " (the section name table)",
        section.offset, section.size, fileSize_));
  }
  nameTable_ = section;
  return true;
}

bool ElfReading::walkSections() {
  // Most files are little-endian: their walk knows its form.
  const ElfForm& form = header_.form;
  if (form.bigEndian) return walkSectionsAs(form);
  return form.is64 ? walkSectionsAs(FixedElfForm<true, false>())
                   : walkSectionsAs(FixedElfForm<false, false>());
}

template <typename Form>
bool ElfReading::walkSectionsAs(const Form& form) {
  // Section 0 is reserved: it is no section. Most entries of a large table
  // are passed over by their type alone.
  return forEachEntry(header_.sections, 1, NoBytesByType(header_.form),
                      [&](uint64_t i, const uint8_t* entry) {
                        const ElfSection section = decodeElfSection(form, entry);
                        // Most such entries hold no memory and lie in the
                        // file: passed over without a call.
                        if ((section.flags & elf::kAlloc) == 0 &&
                            elfBytesInFile(section.offset, section.bytesInFile(), fileSize_)) {
                          return true;
                        }
                        return takeSection(i, section);
                      });
}

bool ElfReading::takeSection(uint64_t index, const ElfSection& section) {
  const uint64_t bytes = section.bytesInFile();
  if (bytes == 0) return true;
  if (!elfBytesInFile(section.offset, bytes, fileSize_)) {
    std::string name;
    if (!sectionName(section.name, &name)) return false;
    const std::string what = "section " + std::to_string(index) +
                             (name.empty() ? "" : " (" + printableText(name) + ")");
    return damaged(pastTheEndReason(what, section.offset, bytes, fileSize_));
  }
  if ((section.flags & elf::kAlloc) == 0) return true;
  return take({loadAddress(section, bytes), section.offset, bytes, section.name, index});
}

bool ElfReading::walkLoadSegments() {
  for (size_t i = 0; i < loads_.size(); ++i) {
    const ElfSegment& segment = loads_[i];
    const uint64_t address =
        (virtualIsLoad_ ? segment.virtualAddress : segment.physicalAddress) &
        header_.form.addressMask();
    if (!take({address, segment.offset, segment.fileSize, std::nullopt, i})) return false;
  }
  return true;
}

uint64_t ElfReading::loadAddress(const ElfSection& section, uint64_t bytes) const {
  if (virtualIsLoad_) return section.address;
  for (const ElfSegment& segment : loads_) {
    if (holds(segment, section, bytes)) {
      return (segment.physicalAddress + (section.offset - segment.offset)) &
             header_.form.addressMask();
    }
  }
  return section.address;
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
  std::sort(fieldRecords_.begin(), fieldRecords_.end(), comesBefore);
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

bool ElfReading::sectionName(uint32_t offset, std::string* name) {
  name->clear();
  if (offset >= nameTable_.size) return true;
  char text[kLongestName + 1];
  const size_t size =
      static_cast<size_t>(std::min<uint64_t>(nameTable_.size - offset, sizeof text));
  if (!readBytes(nameTable_.offset + offset, text, size)) return false;
  // A name that does not end within the table, or is longer, is none.
  const void* end = std::memchr(text, 0, size);
  if (end != nullptr) name->assign(text, static_cast<const char*>(end) - text);
  return true;
}

bool ElfReading::damaged(std::string why) {
  if (missed_) {
    *missed_ = MissedVersion();
    missed_->fileFault = FormatFault{ReasonCode::kDamagedStructure, std::move(why)};
  }
  end_ = ReadEnd::kEnd;
  return false;
}

// Every read lies within the size the file had at its open: one that comes
// back short found the file shrunk.
bool ElfReading::readBytes(uint64_t offset, void* buffer, size_t size) {
  const int64_t n = file_.readAt(offset, buffer, size);
  if (n < 0) {
    end_ = ReadEnd::kError;
    return false;
  }
  readTo_ = offset + static_cast<uint64_t>(n);
  if (static_cast<uint64_t>(n) < size) {
    end_ = ReadEnd::kShrank;
    return false;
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
