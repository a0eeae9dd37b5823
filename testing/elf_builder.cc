/*
 * Collects placed bytes, section entries and segment entries, and turns them into a file only when
 * asked. place and placeHole move dataEnd_ forward, and the name table and section header table
 * are laid out after it, so their offsets hold only once everything has been added. pieces
 * assembles the headers and tables anew at each call; size, build and writeTo all work from it and
 * so agree on the layout. Values set in `fields` change what the file header says, not where
 * anything is put.
 */
#include "testing/elf_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

// Where the placed bytes start: after the header and 8 program headers of
// either class.
constexpr uint64_t kDataStart = 512;
// A 64-bit file needs 64 + 8 * 56 = 512 bytes for its headers, just what kDataStart leaves; a
// 32-bit one needs 52 + 8 * 32 = 308.
constexpr size_t kRoomForSegments = 8;

// Rounds up to a multiple of 8: 517 becomes 520, and 520 stays as it is.
uint64_t alignedTo8(uint64_t offset) { return (offset + 7) & ~uint64_t{7}; }

}  // namespace

ElfSectionEntry sectionEntry(const std::string& name, uint32_t type, uint64_t flags,
                             uint64_t address, uint64_t offset, uint64_t size) {
  ElfSectionEntry section;
  section.name = name;
  section.type = type;
  section.flags = flags;
  section.address = address;
  section.offset = offset;
  section.size = size;
  return section;
}

ElfBuilder::ElfBuilder(bool is64, bool bigEndian, uint16_t machine)
    : is64_(is64), bigEndian_(bigEndian), machine_(machine), dataEnd_(kDataStart) {}

uint64_t ElfBuilder::place(const Bytes& bytes) {
  const uint64_t offset = dataEnd_;
  placed_.push_back({offset, std::string(bytes.begin(), bytes.end())});
  // The next bytes start on a multiple of 8: after 5 bytes placed at 512, dataEnd_ is 520. The gap
  // belongs to no piece.
  dataEnd_ = alignedTo8(offset + bytes.size());
  return offset;
}

uint64_t ElfBuilder::placeHole(uint64_t size) {
  const uint64_t offset = dataEnd_;
  // Only dataEnd_ moves and no piece is recorded, so the hole takes no memory until build makes
  // the whole file.
  dataEnd_ = alignedTo8(offset + size);
  return offset;
}

size_t ElfBuilder::addSection(const ElfSectionEntry& section) {
  sections_.push_back(section);
  // The size after the push is the index in the file's table, where entry 0 is `first`; section()
  // takes the 1 off again.
  return sections_.size();
}

size_t ElfBuilder::addSection(const std::string& name, uint64_t address, const Bytes& bytes,
                              uint64_t flags, uint32_t type) {
  ElfSectionEntry section;
  section.name = name;
  section.type = type;
  section.flags = flags;
  section.address = address;
  // A section of type kNoBits takes up no file space: its offset is where the next bytes would go,
  // and `bytes` serves only to give its size.
  section.offset = type == elf_values::kNoBits ? dataEnd_ : place(bytes);
  section.size = bytes.size();
  return addSection(section);
}

void ElfBuilder::addSegment(const ElfSegmentEntry& segment) {
  // A ninth program header would run into the placed bytes at kDataStart in a 64-bit file; the
  // limit is the same for both classes.
  if (segments_.size() == kRoomForSegments) throw std::logic_error("room for 8 segments only");
  segments_.push_back(segment);
}

void ElfBuilder::loadSection(size_t index, uint64_t physicalAddress) {
  const ElfSectionEntry& s = section(index);
  addSegment({elf_values::kLoad, s.offset, s.address, physicalAddress, s.size, s.size});
}

uint64_t ElfBuilder::sectionTableOffset() const {
  std::vector<uint32_t> nameOffsets;
  // The name table has to be built to know its length. With dataEnd_ at 520 and one section
  // ".text" it holds 1 + 6 + 10 bytes, ends at 537, and the section headers start at 544.
  return alignedTo8(dataEnd_ + nameTable(&nameOffsets).size());
}

void ElfBuilder::put(std::string& out, size_t offset, uint64_t value, size_t width) const {
  for (size_t i = 0; i < width; ++i) {
    // Takes the value's bytes lowest first and mirrors their places for big-endian: 0x1234 in two
    // bytes at 16 puts 0x34 at 17 and 0x12 at 16. Bits beyond `width` are dropped.
    const size_t at = bigEndian_ ? offset + width - 1 - i : offset + i;
    out[at] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

void ElfBuilder::putWord(std::string& out, size_t offset32, size_t offset64,
                         uint64_t value) const {
  if (is64_) {
    put(out, offset64, value, 8);
  } else {
    put(out, offset32, value, 4);
  }
}

std::string ElfBuilder::header() const {
  std::string h(is64_ ? 64 : 52, '\0');
  // The literal is split because the "E" would otherwise be read as a further hex digit of the
  // escape.
  h.replace(0, 4, "\x7f" "ELF");
  h[4] = static_cast<char>(fields.fileClass.value_or(is64_ ? 2 : 1));
  h[5] = static_cast<char>(fields.byteOrder.value_or(bigEndian_ ? 2 : 1));
  h[6] = 1;  // EI_VERSION
  // The two extra entries are `first` and the ".shstrtab" section that sectionTable appends.
  const size_t sectionCount = sectionHeaders ? sections_.size() + 2 : 0;
  put(h, 16, 2, 2);  // ET_EXEC
  put(h, 18, machine_, 2);
  put(h, 20, 1, 4);  // EV_CURRENT
  const uint64_t phoff = segments_.empty() ? 0 : h.size();
  putWord(h, 28, 32, fields.phoff.value_or(phoff));
  putWord(h, 32, 40, fields.shoff.value_or(sectionHeaders ? sectionTableOffset() : 0));
  // From here on the fields are 2 bytes wide in both classes, so only the starting offset differs.
  const size_t at = is64_ ? 52 : 40;  // e_ehsize and the fields after it
  put(h, at, h.size(), 2);
  put(h, at + 2, fields.phentsize.value_or(is64_ ? 56 : 32), 2);
  put(h, at + 4, fields.phnum.value_or(segments_.size()), 2);
  put(h, at + 6, fields.shentsize.value_or(is64_ ? 64 : 40), 2);
  put(h, at + 8, fields.shnum.value_or(sectionCount), 2);
  // The name table's section is the last entry, hence the count less one.
  put(h, at + 10, fields.shstrndx.value_or(sectionHeaders ? sectionCount - 1 : 0), 2);
  return h;
}

std::string ElfBuilder::segmentTable() const {
  const size_t entry = is64_ ? 56 : 32;
  std::string table(segments_.size() * entry, '\0');
  for (size_t i = 0; i < segments_.size(); ++i) {
    const ElfSegmentEntry& p = segments_[i];
    const size_t e = i * entry;
    put(table, e, p.type, 4);
    // This field changes place between the classes: second in a 64-bit entry, but after the sizes
    // in a 32-bit one.
    put(table, e + (is64_ ? 4 : 24), 5, 4);  // p_flags: read, execute
    putWord(table, e + 4, e + 8, p.offset);
    putWord(table, e + 8, e + 16, p.virtualAddress);
    putWord(table, e + 12, e + 24, p.physicalAddress);
    putWord(table, e + 16, e + 32, p.fileSize);
    putWord(table, e + 20, e + 40, p.memorySize != 0 ? p.memorySize : p.fileSize);
    putWord(table, e + 28, e + 48, 4);  // p_align
  }
  return table;
}

std::string ElfBuilder::nameTable(std::vector<uint32_t>* nameOffsets) const {
  // The leading zero byte is the empty name, which unnamed sections point to with offset 0.
  // Sections ".text" and ".data" get offsets 1 and 7, and ".shstrtab" gets 13.
  std::string names(1, '\0');
  for (const ElfSectionEntry& s : sections_) {
    nameOffsets->push_back(s.name.empty() ? 0 : static_cast<uint32_t>(names.size()));
    if (!s.name.empty()) names += s.name + '\0';
  }
  // One more offset than there are sections: the last is for the name table's own entry.
  nameOffsets->push_back(static_cast<uint32_t>(names.size()));
  return names + ".shstrtab" + '\0';
}

std::string ElfBuilder::sectionTable(const std::vector<uint32_t>& nameOffsets) const {
  const size_t entry = is64_ ? 64 : 40;
  std::vector<ElfSectionEntry> all = {first};
  all.insert(all.end(), sections_.begin(), sections_.end());
  std::vector<uint32_t> unused;
  all.push_back(
      sectionEntry(".shstrtab", elf_values::kStrTab, 0, 0, dataEnd_, nameTable(&unused).size()));
  std::string table(all.size() * entry, '\0');
  for (size_t i = 0; i < all.size(); ++i) {
    const ElfSectionEntry& s = all[i];
    const size_t e = i * entry;
    // `nameOffsets` has no entry for section 0, so entry i finds its name at i - 1. A `nameAt` set
    // by the test goes before either.
    put(table, e, s.nameAt.value_or(i == 0 ? 0 : nameOffsets[i - 1]), 4);
    put(table, e + 4, s.type, 4);
    putWord(table, e + 8, e + 8, s.flags);
    putWord(table, e + 12, e + 16, s.address);
    putWord(table, e + 16, e + 24, s.offset);
    putWord(table, e + 20, e + 32, s.size);
    put(table, e + (is64_ ? 40 : 24), s.link, 4);
    put(table, e + (is64_ ? 44 : 28), s.info, 4);
    putWord(table, e + 32, e + 48, 1);  // sh_addralign
  }
  return table;
}

std::vector<ElfBuilder::Piece> ElfBuilder::pieces() const {
  std::vector<Piece> all = {{0, header()}};
  if (!segments_.empty()) all.push_back({all[0].bytes.size(), segmentTable()});
  all.insert(all.end(), placed_.begin(), placed_.end());
  if (sectionHeaders) {
    std::vector<uint32_t> nameOffsets;
    // nameTable fills `nameOffsets`, which sectionTable needs in the next step.
    all.push_back({dataEnd_, nameTable(&nameOffsets)});
    all.push_back({sectionTableOffset(), sectionTable(nameOffsets)});
  }
  return all;
}

uint64_t ElfBuilder::size() const {
  // Starting from dataEnd_ counts a hole or alignment gap at the end, which no piece covers.
  uint64_t end = dataEnd_;
  for (const Piece& piece : pieces()) {
    end = std::max<uint64_t>(end, piece.offset + piece.bytes.size());
  }
  return end;
}

std::string ElfBuilder::build() const {
  // Holes and gaps are the zeros left between the pieces.
  std::string file(size(), '\0');
  for (const Piece& piece : pieces()) {
    file.replace(piece.offset, piece.bytes.size(), piece.bytes);
  }
  return file;
}

void ElfBuilder::writeTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  uint64_t written = 0;
  for (const Piece& piece : pieces()) {
    // Seeking past what is written leaves a gap that reads back as zeros.
    out.seekp(static_cast<std::streamoff>(piece.offset));
    out.write(piece.bytes.data(), static_cast<std::streamsize>(piece.bytes.size()));
    written = std::max<uint64_t>(written, piece.offset + piece.bytes.size());
  }
  // A file that ends in a hole gets its last byte written.
  if (written < size()) {
    // Writing this one byte stretches the file to the length that build gives. Without section
    // headers, 5 bytes placed last at 512 end at 517, and the byte at 519 makes the size 520.
    out.seekp(static_cast<std::streamoff>(size() - 1));
    out.put('\0');
  }
}
