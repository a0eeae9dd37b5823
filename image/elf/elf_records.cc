#include "image/elf/elf_records.h"

#include <algorithm>
#include <cstring>

#include "image/printable_text.h"
#include "platform/disk.h"
#include "read/aligned_buffer.h"

namespace {

// The loadable segments a walk keeps: far more than any linker writes,
// few enough that keeping them costs little memory.
constexpr size_t kMostLoadSegments = 65535;
// The longest section name that the reasons and the report give.
constexpr size_t kLongestName = 255;
// The most bytes of a table that one read asks for, into a buffer that
// starts on a cache line (the system copies into it at full speed) and
// stays in the core's cache while the entries are looked at: a table of a
// million sections takes some 250 reads.
constexpr size_t kTableBlock = 256 * 1024;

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

}  // namespace

ElfRecordWalk::ElfRecordWalk(File& file) : file_(file), fileSize_(file.size()) {}

bool ElfRecordWalk::run(const Take& take) {
  take_ = &take;
  if (!readHeader() || !readLoadSegments() || !readNameTable()) return false;
  // A table of the null entry alone is no table.
  return header_.sections.count > 1 ? walkSections() : walkLoadSegments();
}

bool ElfRecordWalk::readHeader() {
  if (fileSize_ == 0) {
    fault_ = ElfFault::kEmptyFile;
    return false;
  }
  uint8_t bytes[elf::kLongestHeader];
  const size_t size = static_cast<size_t>(std::min<uint64_t>(fileSize_, sizeof bytes));
  if (!readBytes(0, bytes, size)) return false;
  if (!hasElfMagic(bytes, size)) {
    fault_ = ElfFault::kNotElf;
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

bool ElfRecordWalk::takeFirstSection() {
  uint8_t entry[elf::kLongestEntry];
  if (!readBytes(header_.sections.offset, entry, header_.form.sectionEntrySize())) return false;
  takeExtendedCounts(decodeElfSection(header_.form, entry), &header_);
  return true;
}

template <typename Skip, typename Visit>
bool ElfRecordWalk::forEachEntry(const ElfTable& table, uint64_t first, Skip skip,
                                 Visit&& visit) {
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

bool ElfRecordWalk::readLoadSegments() {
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

bool ElfRecordWalk::keepLoadSegment(uint64_t index, const ElfSegment& segment) {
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

bool ElfRecordWalk::readNameTable() {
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

bool ElfRecordWalk::walkSections() {
  // Most files are little-endian: their walk knows its form.
  const ElfForm& form = header_.form;
  if (form.bigEndian) return walkSectionsAs(form);
  return form.is64 ? walkSectionsAs(FixedElfForm<true, false>())
                   : walkSectionsAs(FixedElfForm<false, false>());
}

template <typename Form>
bool ElfRecordWalk::walkSectionsAs(const Form& form) {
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

bool ElfRecordWalk::takeSection(uint64_t index, const ElfSection& section) {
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
  return (*take_)({loadAddress(section, bytes), section.offset, bytes, section.name, index});
}

bool ElfRecordWalk::walkLoadSegments() {
  for (size_t i = 0; i < loads_.size(); ++i) {
    const ElfSegment& segment = loads_[i];
    const uint64_t address =
        (virtualIsLoad_ ? segment.virtualAddress : segment.physicalAddress) &
        header_.form.addressMask();
    if (!(*take_)({address, segment.offset, segment.fileSize, std::nullopt, i})) return false;
  }
  return true;
}

uint64_t ElfRecordWalk::loadAddress(const ElfSection& section, uint64_t bytes) const {
  if (virtualIsLoad_) return section.address;
  for (const ElfSegment& segment : loads_) {
    if (holds(segment, section, bytes)) {
      return (segment.physicalAddress + (section.offset - segment.offset)) &
             header_.form.addressMask();
    }
  }
  return section.address;
}

bool ElfRecordWalk::sectionName(uint32_t offset, std::string* name) {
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

bool ElfRecordWalk::damaged(std::string why) {
  fault_ = ElfFault::kDamaged;
  why_ = std::move(why);
  end_ = ReadEnd::kEnd;
  return false;
}

// Every read lies within the size the file had at its open: one that comes
// back short found the file shrunk.
bool ElfRecordWalk::readBytes(uint64_t offset, void* buffer, size_t size) {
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
