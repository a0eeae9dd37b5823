// The tables of an ELF file as fwver reads them: the file header, the
// program header table and the section header table, decoded from their
// bytes in either class (32- or 64-bit) and either byte order, and checked
// against the file's size before anything they point at is read. Each
// check that fails says what is wrong in a user's words.
#ifndef FWVER_IMAGE_ELF_ELF_LAYOUT_H_
#define FWVER_IMAGE_ELF_ELF_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The values of the ELF format that fwver reads.
namespace elf {
constexpr size_t kMagicSize = 4;             // "\x7F" "ELF"
constexpr size_t kLongestHeader = 64;        // the header of a 64-bit file
constexpr size_t kLongestEntry = 64;         // a section header of a 64-bit file
constexpr uint32_t kLoad = 1;                // PT_LOAD: a segment loaded into memory
constexpr uint32_t kNull = 0;                // SHT_NULL: an entry that is no section
constexpr uint32_t kStringTable = 3;         // SHT_STRTAB
constexpr uint32_t kNoBits = 8;              // SHT_NOBITS: takes memory, no file bytes
constexpr uint64_t kAlloc = 2;               // SHF_ALLOC: occupies memory
constexpr uint64_t kExtendedIndex = 0xFFFF;  // PN_XNUM, SHN_XINDEX: see section 0
// The most entries a table may have: far more than any linker writes, few
// enough that reading them all takes a moment. A count beyond it (section
// 0 can give 2^64) is refused before any entry is read.
constexpr uint64_t kMostTableEntries = uint64_t{1} << 24;
}  // namespace elf

// How a file lays out its fields: its class and its byte order.
struct ElfForm {
  bool is64 = false;
  bool bigEndian = false;

  size_t headerSize() const { return is64 ? 64 : 52; }
  size_t segmentEntrySize() const { return is64 ? 56 : 32; }
  size_t sectionEntrySize() const { return is64 ? 64 : 40; }
  // The addresses of the file wrap at 2^32 or 2^64.
  uint64_t addressMask() const { return is64 ? ~uint64_t{0} : 0xFFFFFFFFu; }
};

// A form known when the code is compiled: a walk of millions of entries
// then turns no field by a test of the file's form.
template <bool kIs64, bool kBigEndian>
struct FixedElfForm {
  static constexpr bool is64 = kIs64;
  static constexpr bool bigEndian = kBigEndian;
};

// The fields of one structure of the file, read in the file's byte order,
// of a `Form` (ElfForm, or a FixedElfForm) that has is64 and bigEndian.
template <typename Form>
class BasicElfFields {
 public:
  BasicElfFields(const Form& form, const uint8_t* bytes) : form_(form), bytes_(bytes) {}

  // The `width`-byte field (2, 4 or 8 bytes) at `offset`: one load, its
  // bytes turned for the file's byte order, since a walk decodes millions.
  uint64_t get(size_t offset, size_t width) const {
    if (width == 8) return load<uint64_t>(offset);
    if (width == 4) return load<uint32_t>(offset);
    return load<uint16_t>(offset);
  }
  // A field whose offset and width (4 or 8 bytes) follow the class.
  uint64_t word(size_t offset32, size_t offset64) const {
    return form_.is64 ? get(offset64, 8) : get(offset32, 4);
  }
  // A field of the same width in both classes, at offsets that differ.
  uint64_t field(size_t offset32, size_t offset64, size_t width) const {
    return get(form_.is64 ? offset64 : offset32, width);
  }

 private:
  template <typename Word>
  Word load(size_t offset) const {
    Word word;
    std::memcpy(&word, bytes_ + offset, sizeof word);
    if (form_.bigEndian != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)) word = turned(word);
    return word;
  }
  static uint16_t turned(uint16_t word) { return __builtin_bswap16(word); }
  static uint32_t turned(uint32_t word) { return __builtin_bswap32(word); }
  static uint64_t turned(uint64_t word) { return __builtin_bswap64(word); }

  const Form& form_;
  const uint8_t* bytes_;
};

using ElfFields = BasicElfFields<ElfForm>;

// A table of entries of one size in the file; none when count is 0.
struct ElfTable {
  uint64_t offset = 0;
  uint64_t count = 0;
  uint64_t entrySize = 0;
};

// The fields of the file header that find the tables.
struct ElfHeader {
  ElfForm form;
  ElfTable segments;       // the program header table
  ElfTable sections;       // the section header table
  uint64_t nameTable = 0;  // the index of the section of section names; 0: none
};

// An entry of the program header table, as far as fwver reads it.
struct ElfSegment {
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t virtualAddress = 0;
  uint64_t physicalAddress = 0;  // where its bytes are loaded (flashed)
  uint64_t fileSize = 0;
  uint64_t memorySize = 0;
};

// An entry of the section header table, as far as fwver reads it.
struct ElfSection {
  uint32_t name = 0;  // offset of its name in the section name table
  uint32_t type = 0;
  uint64_t flags = 0;
  uint64_t address = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t link = 0;
  uint32_t info = 0;

  // The file's bytes that it has: none for SHT_NOBITS, nor for an entry
  // that is no section.
  uint64_t bytesInFile() const {
    return type == elf::kNoBits || type == elf::kNull ? 0 : size;
  }
};

// Whether the `size` bytes at `bytes` start with the ELF magic.
bool hasElfMagic(const uint8_t* bytes, size_t size);

// Decodes the file header from the first `size` bytes of a file of
// `fileSize` bytes that starts with the magic. Returns "" and fills
// `*header`, or says why the header cannot be read.
std::string decodeElfHeader(const uint8_t* bytes, size_t size, uint64_t fileSize,
                            ElfHeader* header);

// Takes the counts that the header leaves to section 0, `first`: the
// number of sections, of program headers and the name table's index.
void takeExtendedCounts(const ElfSection& first, ElfHeader* header);

// "" when the header's tables have the entry size of the class, lie within
// the file, hold at most elf::kMostTableEntries entries and overlap neither
// each other nor the file header, and the name table's index is a section;
// else what is wrong. Before section 0 is read (`firstEntryOnly`), checks
// the first entry of the section header table.
std::string checkElfTables(const ElfHeader& header, uint64_t fileSize,
                           bool firstEntryOnly = false);

// Decodes one entry of the program or the section header table; the
// section's here, of an ElfForm or a FixedElfForm, where a walk of
// millions of them has it inline.
ElfSegment decodeElfSegment(const ElfForm& form, const uint8_t* entry);
template <typename Form>
ElfSection decodeElfSection(const Form& form, const uint8_t* entry) {
  const BasicElfFields<Form> f(form, entry);
  ElfSection section;
  section.name = static_cast<uint32_t>(f.get(0, 4));
  section.type = static_cast<uint32_t>(f.get(4, 4));
  section.flags = f.word(8, 8);
  section.address = f.word(12, 16);
  section.offset = f.word(16, 24);
  section.size = f.word(20, 32);
  section.link = static_cast<uint32_t>(f.field(24, 40, 4));
  section.info = static_cast<uint32_t>(f.field(28, 44, 4));
  return section;
}
// Whether a section header entry is of a type without bytes in the file
// (SHT_NULL, SHT_NOBITS), told from its raw bytes: a walk passes most
// entries of a large table by this alone.
class NoBytesByType {
 public:
  explicit NoBytesByType(const ElfForm& form) {
    const uint8_t noBits[4] = {uint8_t(form.bigEndian ? 0 : elf::kNoBits), 0, 0,
                               uint8_t(form.bigEndian ? elf::kNoBits : 0)};
    std::memcpy(&noBits_, noBits, sizeof noBits_);
  }
  bool operator()(const uint8_t* entry) const {
    uint32_t type;
    std::memcpy(&type, entry + 4, sizeof type);
    return type == 0 || type == noBits_;
  }

 private:
  uint32_t noBits_;  // SHT_NOBITS as the file writes it
};

// Whether the `size` bytes at `offset` lie within a file of `fileSize` bytes.
inline bool elfBytesInFile(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// Why a table entry cannot be read: `what` ("section 3 (.text)") has
// `size` bytes at `offset`, past the end of a file of `fileSize` bytes.
std::string pastTheEndReason(const std::string& what, uint64_t offset, uint64_t size,
                             uint64_t fileSize);

// Why a name table index cannot be read: it names no string table among
// the file's `count` sections.
std::string badNameTableReason(uint64_t index, uint64_t count);

#endif  // FWVER_IMAGE_ELF_ELF_LAYOUT_H_
