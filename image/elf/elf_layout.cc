/*
 * Decodes the header and program header entries of an ELF file and checks that its tables can be
 * read whole. hasElfMagic comes first, then decodeElfHeader fills an ElfHeader. Counts left to
 * section 0 need that entry checked with firstEntryOnly, decoded and passed to takeExtendedCounts
 * before the full checkElfTables run. No state is kept between calls, and the checks return a
 * sentence on failure or an empty string on success.
 */
#include "image/elf/elf_layout.h"

#include <cstdio>

namespace {

std::string byteText(uint8_t value) {
  char text[8];
  // A byte gives at most two hex digits, so "0xFF" and its terminator take 5 of the 8 chars.
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string classText(const ElfForm& form) { return form.is64 ? "64-bit" : "32-bit"; }

// The bytes of a table in the file, by offset: "offsets 52-147".
std::string spanText(uint64_t offset, uint64_t size) {
  // The end is inclusive, so size must be at least 1; checkOverlap returns before this for empty
  // spans.
  return "offsets " + std::to_string(offset) + "-" + std::to_string(offset + size - 1);
}

// A table that holds entries: its name, where it lies, its expected entry size.
struct TableCheck {
  const char* name;
  const ElfTable& table;
  uint64_t entrySize;
};

// Why the table `name` runs past the end of the file: `count` entries of
// `table`'s size at its offset; 0 when the count is in section 0, unread.
std::string pastTheEndTableReason(const std::string& name, const ElfTable& table,
                                  uint64_t count, uint64_t fileSize) {
  const std::string entries = count == 0 ? "entries of "
                             : std::to_string(count) + (count == 1 ? " entry of " : " entries of ");
  return "the " + name + " (" + entries + std::to_string(table.entrySize) +
         " bytes at offset " + std::to_string(table.offset) +
         ") runs past the end of the file (" + std::to_string(fileSize) + " bytes)";
}

// What is wrong with one table on its own, or "".
std::string checkTable(const TableCheck& check, const ElfForm& form, uint64_t fileSize) {
  const ElfTable& t = check.table;
  // An empty table passes whatever its offset and entry size, even an entry size of 0.
  if (t.count == 0) return "";
  const std::string name = check.name;
  // Must stay ahead of the division below: the expected sizes are not 0, so an entry size of 0
  // stops here.
  if (t.entrySize != check.entrySize) {
    return "the " + name + "'s entries are " + std::to_string(t.entrySize) +
           " bytes each, not the " + std::to_string(check.entrySize) + " of a " +
           classText(form) + " ELF file";
  }
  // Divides because count * entrySize could wrap at 2^64; the first test keeps the subtraction
  // from wrapping. With 1000 bytes, offset 900 and 40-byte entries, 100 / 40 = 2, so a count of 3
  // is refused.
  if (t.offset > fileSize || t.count > (fileSize - t.offset) / t.entrySize) {
    return pastTheEndTableReason(name, t, t.count, fileSize);
  }
  if (t.count > elf::kMostTableEntries) {
    const std::string most = std::to_string(elf::kMostTableEntries);
    return "the " + name + " holds " + std::to_string(t.count) + " entries; fwver reads at most " +
           most;
  }
  return "";
}

// A span of the file that a table or the header fills.
struct Span {
  const char* name;
  uint64_t offset;
  uint64_t size;  // 0: not in the file
};

std::string checkOverlap(const Span& a, const Span& b) {
  if (a.size == 0 || b.size == 0) return "";
  // Spans that only touch do not overlap: a header of 52 bytes and a table at offset 52 pass. The
  // sums cannot wrap, as checkTable has already held both tables within the file.
  if (a.offset >= b.offset + b.size || b.offset >= a.offset + a.size) return "";
  return std::string("the ") + a.name + " (" + spanText(a.offset, a.size) + ") overlaps the " +
         b.name + " (" + spanText(b.offset, b.size) + ")";
}

}  // namespace

bool hasElfMagic(const uint8_t* bytes, size_t size) {
  return size >= elf::kMagicSize && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' &&
         bytes[3] == 'F';
}

std::string decodeElfHeader(const uint8_t* bytes, size_t size, uint64_t fileSize,
                            ElfHeader* header) {
  const std::string cut =
      "the ELF header is cut short: the file has " + std::to_string(fileSize) + " bytes";
  // The class and byte order are bytes 4 and 5, and the header's full size is unknown until the
  // class is read.
  if (size < 6) return cut;
  ElfForm& form = header->form;
  if (bytes[4] != 1 && bytes[4] != 2) {
    return "the ELF header's class byte is " + byteText(bytes[4]) +
           ", neither 1 (32-bit) nor 2 (64-bit)";
  }
  if (bytes[5] != 1 && bytes[5] != 2) {
    return "the ELF header's byte order byte is " + byteText(bytes[5]) +
           ", neither 1 (little-endian) nor 2 (big-endian)";
  }
  form.is64 = bytes[4] == 2;
  form.bigEndian = bytes[5] == 2;
  // A 60-byte file is long enough for a 32-bit header (52) but cut short for a 64-bit one (64).
  // The form is already set when this fails.
  if (fileSize < form.headerSize() || size < form.headerSize()) return cut;
  const ElfFields f(form, bytes);
  // The order is that of ElfTable: offset, count, entry size. In the file the entry size comes
  // before the count, hence 44 ahead of 42.
  header->segments = {f.word(28, 32), f.field(44, 56, 2), f.field(42, 54, 2)};
  header->sections = {f.word(32, 40), f.field(48, 60, 2), f.field(46, 58, 2)};
  header->nameTable = f.field(50, 62, 2);
  return "";
}

void takeExtendedCounts(const ElfSection& first, ElfHeader* header) {
  // The section count is marked by 0, the other two by 0xFFFF; each is replaced on its own, and
  // ordinary values stay.
  if (header->sections.count == 0) header->sections.count = first.size;
  if (header->segments.count == elf::kExtendedIndex) header->segments.count = first.info;
  if (header->nameTable == elf::kExtendedIndex) header->nameTable = first.link;
}

std::string checkElfTables(const ElfHeader& header, uint64_t fileSize, bool firstEntryOnly) {
  const ElfForm& form = header.form;
  if (firstEntryOnly) {
    // The reason gives the count of the header, not of the one entry checked.
    const ElfTable first{header.sections.offset, 1, header.sections.entrySize};
    const std::string fault =
        checkTable({"section header table", first, form.sectionEntrySize()}, form, fileSize);
    // A wrong entry size is reported as it is, since that text gives no count. Otherwise a single
    // entry can only fail by running past the end.
    if (fault.empty() || first.entrySize != form.sectionEntrySize()) return fault;
    return pastTheEndTableReason("section header table", first, header.sections.count,
                                 fileSize);
  }
  const ElfTable& segments = header.segments;
  const ElfTable& sections = header.sections;
  std::string fault =
      checkTable({"program header table", segments, form.segmentEntrySize()}, form, fileSize);
  if (fault.empty()) {
    fault = checkTable({"section header table", sections, form.sectionEntrySize()}, form,
                       fileSize);
  }
  // These products may wrap when a check above failed, but the loop then compares nothing.
  const Span spans[] = {
      {"ELF header", 0, form.headerSize()},
      {"program header table", segments.offset, segments.count * segments.entrySize},
      {"section header table", sections.offset, sections.count * sections.entrySize},
  };
  // Compares each pair once: 1-0, 2-0, 2-1. The first fault ends both loops.
  for (size_t i = 1; i < 3 && fault.empty(); ++i) {
    for (size_t j = 0; j < i && fault.empty(); ++j) fault = checkOverlap(spans[i], spans[j]);
  }
  // Only the range is tested here: with 5 sections, index 4 passes and 5 is refused. Index 0,
  // meaning none, passes too.
  if (fault.empty() && sections.count > 0 && header.nameTable >= sections.count) {
    fault = badNameTableReason(header.nameTable, sections.count);
  }
  return fault;
}

// Reads without a bounds check, so `entry` must have form.segmentEntrySize() bytes behind it.
ElfSegment decodeElfSegment(const ElfForm& form, const uint8_t* entry) {
  const ElfFields f(form, entry);
  ElfSegment segment;
  segment.type = static_cast<uint32_t>(f.get(0, 4));
  segment.offset = f.word(4, 8);
  segment.virtualAddress = f.word(8, 16);
  segment.physicalAddress = f.word(12, 24);
  segment.fileSize = f.word(16, 32);
  segment.memorySize = f.word(20, 40);
  return segment;
}

std::string pastTheEndReason(const std::string& what, uint64_t offset, uint64_t size,
                             uint64_t fileSize) {
  return what + " runs past the end of the file: " + std::to_string(size) +
         " bytes at offset " + std::to_string(offset) + ", and the file has " +
         std::to_string(fileSize) + " bytes";
}

std::string badNameTableReason(uint64_t index, uint64_t count) {
  return "the index of the section name table, " + std::to_string(index) +
         ", is no string table section (the file has " + std::to_string(count) +
         (count == 1 ? " section)" : " sections)");
}
