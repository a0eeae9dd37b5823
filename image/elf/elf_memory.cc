#include "image/elf/elf_memory.h"

#include <algorithm>
#include <vector>

#include "image/elf/elf_records.h"

ReadEnd elfMemory(File& file, const ReadRequest& /*request*/, ImageMemory* memory) {
  // The records are given only once the walk has checked both tables whole.
  std::vector<ElfRecord> records;
  ElfRecordWalk walk(file);
  // An address past 32 bits holds no byte of the memory, which notes it.
  const bool whole = walk.run([&records](const ElfRecord& record) {
    records.push_back(record);
    return true;
  });
  if (!whole) {
    if (walk.fault() == ElfFault::kNotElf) {
      memory->noteFault(FormatFault{ReasonCode::kNotFormat, "not an ELF file"});
    } else if (walk.fault() == ElfFault::kDamaged) {
      memory->noteFault(FormatFault{ReasonCode::kDamagedStructure, walk.why()});
    }
    return walk.end();
  }
  std::sort(records.begin(), records.end(), RecordOrder());
  for (const ElfRecord& record : records) {
    memory->addFileBytes(record.address, record.offset, record.size);
  }
  return ReadEnd::kEnd;
}
