// The records of an ELF file are its sections that occupy memory and have
// bytes in the file, in the order of the section header table, each at its
// load address: where the loadable segment that holds its bytes places
// them (p_paddr + sh_addr - p_vaddr), as flash tools and objcopy do, or at
// its own address where no segment holds it. A file without section
// headers has its loadable segments as records, at their physical
// addresses. The reading checks each table against the file's size before
// it reads what the table points at, and reads only the tables and the
// leading bytes of a record at a location, so that its cost follows the
// tables, not the file. A damaged table gives no version, even after a
// record that gave one: the whole section header table is always read.
#include "image/elf/elf_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "image/elf/elf_layout.h"
#include "image/missed_version.h"
#include "image/open_image.h"
#include "read/read_window.h"
#include "platform/disk.h"
#include "version/version_locations.h"

namespace {

// The loadable segments a reading keeps: far more than any linker writes,
// few enough that keeping them costs little memory.
constexpr size_t kMostLoadSegments = 65535;
// The longest section name that the reasons and the report give.
constexpr size_t kLongestName = 255;

// One record: where it is loaded, where its bytes lie and how many.
struct ElfRecord {
  uint64_t address;
  uint64_t offset;
  uint64_t size;
  std::optional<uint32_t> name;  // a section's name in the name table; none for a segment
};

// One reading of the tables and records of an ELF file, in file order.
class ElfReading {
 public:
  ElfReading(File& file, const ReadRequest& request, const std::string& name, ImageRead* read)
      : file_(file), fileSize_(file.size()), set_(request.locations()), name_(name),
        read_(read),
        missed_(request.detail == Detail::kExplained ? &read->missed : nullptr) {}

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
  bool readNameTable();
  bool walkSections();
  bool walkLoadSegments();
  // Decides `record`, or notes it as a near miss.
  bool take(const ElfRecord& record);
  // Notes `record`, at `address`, as a near miss; `data`: its leading data
  // bytes when it starts at a location.
  bool noteMiss(const ElfRecord& record, uint32_t address, const uint8_t* data);
  // The load address of `section`: by the segment that holds its bytes.
  uint64_t loadAddress(const ElfSection& section) const;
  // The name at `offset` of the name table; "" when there is none there.
  bool sectionName(uint32_t offset, std::string* name);
  // Ends the reading without a version, for the reason `why`.
  bool damaged(std::string why);
  bool readBytes(uint64_t offset, void* buffer, size_t size);
  bool viewEntry(ReadWindow& window, uint64_t offset, size_t size, const uint8_t** entry);

  File& file_;
  const uint64_t fileSize_;
  const LocationSet& set_;
  const std::string& name_;
  ImageRead* read_;
  MissedVersion* missed_;  // null unless explained
  ElfHeader header_;
  std::vector<ElfSegment> loads_;  // the loadable segments with file bytes, in order
  ElfSection nameTable_;           // size 0: none
  bool decided_ = false;
  ReadEnd end_ = ReadEnd::kEnd;  // why the reading stopped short
  uint64_t readTo_ = 0;
};

ReadEnd ElfReading::run() {
  if (!readHeader() || !readLoadSegments() || !readNameTable()) return end_;
  const bool whole = header_.sections.count > 0 ? walkSections() : walkLoadSegments();
  if (!whole) return end_;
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
    if (missed_) missed_->notElf = true;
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

bool ElfReading::readLoadSegments() {
  const ElfTable& table = header_.segments;
  ReadWindow window(file_);
  for (uint64_t i = 0; i < table.count; ++i) {
    const uint8_t* entry;
    if (!viewEntry(window, table.offset + i * table.entrySize, table.entrySize, &entry)) {
      return false;
    }
    const ElfSegment segment = decodeElfSegment(header_.form, entry);
    if (segment.type != elf::kLoad || segment.fileSize == 0) continue;
    if (!elfBytesInFile(segment.offset, segment.fileSize, fileSize_)) {
      return damaged(pastTheEndReason("program header " + std::to_string(i) +
                                          " (a loadable segment)",
                                      segment.offset, segment.fileSize, fileSize_));
    }
    if (loads_.size() == kMostLoadSegments) {
      const std::string most = std::to_string(kMostLoadSegments);
      return damaged("the program header table holds more than " + most +
                     " loadable segments; fwver reads at most " + most);
    }
    loads_.push_back(segment);
  }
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
  const ElfTable& table = header_.sections;
  ReadWindow window(file_);
  // Section 0 is reserved: it is no section.
  for (uint64_t i = 1; i < table.count; ++i) {
    const uint8_t* entry;
    if (!viewEntry(window, table.offset + i * table.entrySize, table.entrySize, &entry)) {
      return false;
    }
    const ElfSection section = decodeElfSection(header_.form, entry);
    const uint64_t bytes = section.bytesInFile();
    if (bytes > 0 && !elfBytesInFile(section.offset, bytes, fileSize_)) {
      std::string name;
      if (!sectionName(section.name, &name)) return false;
      const std::string what =
          "section " + std::to_string(i) + (name.empty() ? "" : " (" + name + ")");
      return damaged(pastTheEndReason(what, section.offset, bytes, fileSize_));
    }
    if ((section.flags & elf::kAlloc) == 0 || bytes == 0) continue;
    if (!take({loadAddress(section), section.offset, bytes, section.name})) return false;
  }
  return true;
}

bool ElfReading::walkLoadSegments() {
  for (const ElfSegment& segment : loads_) {
    const uint64_t address = segment.physicalAddress & header_.form.addressMask();
    if (!take({address, segment.offset, segment.fileSize, std::nullopt})) return false;
  }
  return true;
}

uint64_t ElfReading::loadAddress(const ElfSection& section) const {
  for (const ElfSegment& segment : loads_) {
    if (section.offset >= segment.offset && section.size <= segment.fileSize &&
        section.offset - segment.offset <= segment.fileSize - section.size) {
      return (segment.physicalAddress + (section.address - segment.virtualAddress)) &
             header_.form.addressMask();
    }
  }
  return section.address;
}

bool ElfReading::take(const ElfRecord& record) {
  // Once decided, the rest of the tables are only checked. An address past
  // 32 bits is no location, and nothing that starts there covers one.
  if (decided_ || record.address > 0xFFFFFFFFu) return true;
  const uint32_t address = static_cast<uint32_t>(record.address);
  const uint8_t* data = nullptr;  // the leading data bytes of a record at a location
  uint8_t small[kVersionDataSpan] = {};
  std::vector<uint8_t> large;  // for a location that reads further
  if (const VersionLocation* location = findVersionLocation(set_, address)) {
    const size_t staged = static_cast<size_t>(leadingBytesToRead(*location, record.size));
    if (staged > sizeof small) large.resize(staged);
    uint8_t* const staging = staged > sizeof small ? large.data() : small;
    if (!readBytes(record.offset, staging, staged)) return false;
    data = staging;
    if (auto version = decideRecord(set_, address, record.size, data, name_)) {
      if (record.name && !sectionName(*record.name, &read_->section)) return false;
      read_->version = *version;
      read_->address = address;
      read_->position = RecordPosition::offset(record.offset);
      decided_ = true;
      return true;
    }
  }
  return !missed_ || noteMiss(record, address, data);
}

bool ElfReading::noteMiss(const ElfRecord& record, uint32_t address, const uint8_t* data) {
  const bool hadShort = missed_->shortRecord.has_value();
  const bool hadCovering = missed_->covering.has_value();
  const bool hadRefused = missed_->refused.has_value();
  missed_->noteRecord(set_, address, record.size, RecordPosition::offset(record.offset), data);
  // The near miss this record became, if any, is named by its section.
  std::string* section = nullptr;
  if (!hadShort && missed_->shortRecord) section = &missed_->shortRecord->section;
  if (!hadCovering && missed_->covering) section = &missed_->covering->section;
  if (!hadRefused && missed_->refused) section = &missed_->refused->section;
  return !section || !record.name || sectionName(*record.name, section);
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
  read_->version = VersionClass();
  read_->address = 0;
  read_->position.reset();
  read_->section.clear();
  decided_ = false;
  if (missed_) {
    *missed_ = MissedVersion();
    missed_->damagedElf = std::move(why);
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

bool ElfReading::viewEntry(ReadWindow& window, uint64_t offset, size_t size,
                           const uint8_t** entry) {
  const ReadWindow::Status status = window.view(offset, size, entry);
  readTo_ = window.readTo();
  if (status == ReadWindow::Status::kOk) return true;
  end_ = status == ReadWindow::Status::kError ? ReadEnd::kError : ReadEnd::kShrank;
  return false;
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
