// Builds ELF files byte by byte, for tests: 32- or 64-bit, either byte
// order, with sections and loadable segments, with or without section
// headers, and with any header field set to what a test needs.
#ifndef FWVER_TESTING_ELF_BUILDER_H_
#define FWVER_TESTING_ELF_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/image_builder.h"

// The values of the ELF format that tests write.
namespace elf_values {
constexpr uint32_t kProgBits = 1;  // SHT_PROGBITS
constexpr uint32_t kSymTab = 2;    // SHT_SYMTAB
constexpr uint32_t kStrTab = 3;    // SHT_STRTAB
constexpr uint32_t kNoBits = 8;    // SHT_NOBITS
constexpr uint64_t kWrite = 1;     // SHF_WRITE
constexpr uint64_t kAlloc = 2;     // SHF_ALLOC
constexpr uint32_t kLoad = 1;      // PT_LOAD
constexpr uint32_t kNote = 4;      // PT_NOTE
}  // namespace elf_values

// One entry of the section header table, every field as it is written.
struct ElfSectionEntry {
  std::string name;
  uint32_t type = elf_values::kProgBits;
  uint64_t flags = elf_values::kAlloc;
  uint64_t address = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t link = 0;
  uint32_t info = 0;
  std::optional<uint32_t> nameAt;  // sh_name as written, in place of the name's
};

// A section entry with the fields that tests set most, the others as they
// stand by default.
ElfSectionEntry sectionEntry(const std::string& name, uint32_t type, uint64_t flags,
                             uint64_t address, uint64_t offset, uint64_t size);

// One entry of the program header table, every field as it is written.
struct ElfSegmentEntry {
  uint32_t type = elf_values::kLoad;
  uint64_t offset = 0;
  uint64_t virtualAddress = 0;
  uint64_t physicalAddress = 0;
  uint64_t fileSize = 0;
  uint64_t memorySize = 0;  // 0: the file size
};

// Header fields that a test sets to any value, in place of the computed ones.
struct ElfHeaderFields {
  std::optional<uint8_t> fileClass, byteOrder;  // e_ident[4], e_ident[5]
  std::optional<uint64_t> phoff, shoff;
  std::optional<uint16_t> phentsize, phnum, shentsize, shnum, shstrndx;
};

// A file laid out as: the file header, room for up to 8 program headers,
// the placed bytes in the order they were placed, then (with section
// headers) the section name table and the section header table.
class ElfBuilder {
 public:
  // A piece of the file: `bytes` at `offset`; what no piece holds is zeros.
  struct Piece {
    uint64_t offset;
    std::string bytes;
  };

  ElfBuilder(bool is64, bool bigEndian, uint16_t machine = 40 /* ARM */);

  // Places `bytes` in the file and gives their offset.
  uint64_t place(const Bytes& bytes);
  // Places a hole of `size` zero bytes (a hole on disk, with writeTo).
  uint64_t placeHole(uint64_t size);

  // Adds a section header entry as it stands; gives its index.
  size_t addSection(const ElfSectionEntry& section);
  // Places `bytes` and adds a section of `flags` and `type` over them at
  // `address`; gives its index.
  size_t addSection(const std::string& name, uint64_t address, const Bytes& bytes,
                    uint64_t flags = elf_values::kAlloc,
                    uint32_t type = elf_values::kProgBits);
  // Adds a program header entry as it stands.
  void addSegment(const ElfSegmentEntry& segment);
  // Adds a loadable segment over the bytes of section `index`, at its
  // address, loaded at `physicalAddress`.
  void loadSection(size_t index, uint64_t physicalAddress);

  const ElfSectionEntry& section(size_t index) const { return sections_.at(index - 1); }

  bool sectionHeaders = true;  // false: a file without section headers
  ElfSectionEntry first;       // section 0, null unless a test fills it
  ElfHeaderFields fields;      // header fields set by the test

  // The whole file.
  std::string build() const;
  // The file as pieces, in order of offset, and its size.
  std::vector<Piece> pieces() const;
  uint64_t size() const;
  // Writes the file to `path`, holes as holes.
  void writeTo(const std::string& path) const;

  // Where the section header table and the name table lie (with section headers).
  uint64_t sectionTableOffset() const;
  uint64_t nameTableOffset() const { return dataEnd_; }

 private:
  std::string header() const;
  std::string nameTable(std::vector<uint32_t>* nameOffsets) const;
  std::string sectionTable(const std::vector<uint32_t>& nameOffsets) const;
  std::string segmentTable() const;
  void put(std::string& out, size_t offset, uint64_t value, size_t width) const;
  // A field of 4 bytes in a 32-bit file, 8 in a 64-bit one.
  void putWord(std::string& out, size_t offset32, size_t offset64, uint64_t value) const;

  bool is64_;
  bool bigEndian_;
  uint16_t machine_;
  std::vector<ElfSectionEntry> sections_;  // from index 1
  std::vector<ElfSegmentEntry> segments_;
  std::vector<Piece> placed_;
  uint64_t dataEnd_;
};

#endif  // FWVER_TESTING_ELF_BUILDER_H_
