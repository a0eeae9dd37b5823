// The records of an ELF file are its sections that occupy memory and have
// bytes in the file, each at its load address as binutils places it: the
// first loadable segment (in program header order) that holds the
// section's bytes in the file and its address in memory loads it at
// p_paddr + (sh_offset - p_offset); where none does, it stays at sh_addr.
// A file whose program headers all have p_paddr 0 and that has more than
// one loadable segment takes its virtual addresses as load addresses, as
// binutils does. A file without section headers (or with only the null
// entry) has its loadable segments as records. Readings take the records
// in the order in which objcopy writes them and a flash tool programs
// them: lowest load address first, ties in table order (comesBefore).
// The walk checks each table against the file's size before it reads what
// the table points at and reads the tables in large blocks (but for their
// entries in a hole of a sparse file, which are null), so that its cost
// follows the tables, not the file. The whole of both tables is always
// looked at: a damaged one ends the walk.
#ifndef FWVER_IMAGE_ELF_ELF_RECORDS_H_
#define FWVER_IMAGE_ELF_ELF_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/elf/elf_layout.h"
#include "read/read_end.h"

class File;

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
inline bool comesBefore(const ElfRecord& a, const ElfRecord& b) {
  return a.address != b.address ? a.address < b.address : a.index < b.index;
}

// comesBefore as a sort's comparison: a type of its own, so that a sort of
// a million records calls no function for each comparison.
struct RecordOrder {
  bool operator()(const ElfRecord& a, const ElfRecord& b) const { return comesBefore(a, b); }
};

// Why a walk gave no records: the file is empty, no ELF file, or has a
// damaged table or entry.
enum class ElfFault { kNone, kEmptyFile, kNotElf, kDamaged };

// One walk of the tables of an ELF file, giving its records in table order.
class ElfRecordWalk {
 public:
  explicit ElfRecordWalk(File& file);

  // Takes one record; false ends the walk (a read that it made failed).
  using Take = std::function<bool(const ElfRecord& record)>;
  // Reads the tables and gives `take` each record in table order. True when
  // it came to the tables' end; false when the file is damaged or no ELF
  // file (fault()), a read failed (end()) or `take` answered false. The
  // records are the file's only when it answers true.
  bool run(const Take& take);

  // The name at `offset` of the name table; "" when there is none there.
  // False when the read failed.
  bool sectionName(uint32_t offset, std::string* name);
  // Reads `size` bytes at `offset`; false when the read failed or fell
  // short, which end() tells.
  bool readBytes(uint64_t offset, void* buffer, size_t size);

  ElfFault fault() const { return fault_; }
  // kDamaged: what is wrong, in a user's words.
  const std::string& why() const { return why_; }
  // kEnd, or kError or kShrank when a read failed or fell short.
  ReadEnd end() const { return end_; }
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
  // The load address of `section`, which has `bytes` bytes in the file.
  uint64_t loadAddress(const ElfSection& section, uint64_t bytes) const;
  // Ends the walk at a damaged table or entry, for the reason `why`.
  bool damaged(std::string why);

  File& file_;
  const uint64_t fileSize_;
  const Take* take_ = nullptr;  // while run() runs
  ElfHeader header_;
  std::vector<ElfSegment> loads_;  // the loadable segments with file bytes, in order
  bool virtualIsLoad_ = false;     // every p_paddr 0, several loadable segments
  ElfSection nameTable_;           // size 0: none
  ElfFault fault_ = ElfFault::kNone;
  std::string why_;
  ReadEnd end_ = ReadEnd::kEnd;
  uint64_t readTo_ = 0;
};

#endif  // FWVER_IMAGE_ELF_ELF_RECORDS_H_
