/*
 * These tests run elfMemory over ELF images built in memory and compare the bytes it gathers with
 * expected runs or with the reference readers' answer for the same content. The helpers build
 * images around one hard point each: overlaps, load addresses, wrapping, the 32-bit limit, damage.
 * A fixed table of cases comes first, then random images, then files whose reads fail or fall
 * short partway, where no span may be given at all.
 */
#include "image/elf/elf_memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/image_read.h"
#include "platform/memory_disk.h"
#include "testing/changing_files.h"
#include "testing/elf_builder.h"
#include "testing/reference_readers.h"
#include "testing/walk_cases.h"
#include "testing/walked_memory.h"

namespace {

using namespace elf_values;

WalkedMemory referenceOf(const std::string& content) {
  return referenceMemory(referenceElfRecordsInOrder(content));
}

// The walk of `content`, whose view reads every span it gives.
WalkedMemory walk(const std::string& content) {
  const WalkedMemory walked = walkMemory(elfMemory, content);
  EXPECT_TRUE(walked.viewRead);
  return walked;
}

// Sections that overlap, listed higher address first; two at one address;
// a NOBITS section below them (the next section's bytes lie at its offset)
// and one that takes no memory over them.
ElfBuilder overlapping(bool is64) {
  ElfBuilder b(is64, false);
  // Taken by mistake, these four bytes would cover 0xFFE to 0x1001 and, starting lowest, win over
  // the first two of .b.
  b.addSection(".bss", 0xFFE, {9, 9, 9, 9}, kAlloc | kWrite, kNoBits);
  b.addSection(".a", 0x1004, {1, 2, 3, 4});
  b.addSection(".b", 0x1000, {5, 6, 7, 8, 9, 10});
  b.addSection(".c", 0x2000, {1, 1});
  b.addSection(".d", 0x2000, {2, 2, 2});
  b.addSection(".comment", 0x1000, {7, 7, 7, 7}, 0);
  return b;
}
// The lower start wins an overlap: .b holds 0x1000 to 0x1005, so .a keeps only 3 and 4 from
// 0x1006. At 0x2000 the tie goes to .c, listed first, and .d adds just its third byte.
const MemoryBytes kOverlapping = runsOf({{0x1000, {5, 6, 7, 8, 9, 10, 3, 4}}, {0x2000, {1, 1, 2}}});

// .text at 0x100 and .data at 0x20000000, each in a loadable segment of
// its own at the physical address given (the first: none).
std::string loaded(bool sectionHeaders, std::optional<uint64_t> text, uint64_t data) {
  ElfBuilder b(true, true);
  const size_t code = b.addSection(".text", 0x100, {1, 2, 3}, kAlloc | 4);
  // Without a segment, .text stays at its own address, 0x100. That leaves .data's as the sole
  // segment, so a physical address of 0 is then taken as meant.
  if (text) b.loadSection(code, *text);
  b.loadSection(b.addSection(".data", 0x20000000, {4, 5}, kAlloc | kWrite), data);
  b.sectionHeaders = sectionHeaders;
  return b.build();
}

// A section 0x20 bytes into a segment whose physical address makes its
// load address wrap past 2^32 to 0x10.
std::string wrapping() {
  ElfBuilder b(false, false);
  const uint64_t start = b.place(filled(0x20, 0xAA));
  b.addSection(sectionEntry(".v", kProgBits, kAlloc, 0x1020, b.place({1, 2, 3, 4}), 4));
  // The size 0x24 just covers the 0x20 filler bytes and the section's 4. One less and the segment
  // would not hold the section, which would then stay at 0x1020.
  b.addSegment({kLoad, start, 0x1000, 0xFFFFFFF0, 0x24});
  return b.build();
}

// Sections at and past the end of 32 bits.
std::string near4GiB(bool is64) {
  ElfBuilder b(is64, false);
  // Only four of the eight bytes lie below 2^32; the rest are dropped, not wrapped to 0.
  b.addSection(".top", 0xFFFFFFFC, {1, 2, 3, 4, 5, 6, 7, 8});
  if (is64) b.addSection(".high", 0x100000000, {9, 9});
  return b.build();
}

std::string damaged(void (*damage)(ElfBuilder&)) {
  ElfBuilder b = overlapping(false);
  damage(b);
  return b.build();
}

TEST(ElfMemoryTest, HoldsTheRecordsThatAReadingByAddressTakes) {
  expectMemoryCases(elfMemory, referenceOf, {
      {"overlapping sections, 32-bit", overlapping(false).build(), kOverlapping},
      {"overlapping sections, 64-bit", overlapping(true).build(), kOverlapping},
      {"sections at their load addresses", loaded(true, 0x100, 0x8000),
       runsOf({{0x100, {1, 2, 3}}, {0x8000, {4, 5}}})},
      {"segments without section headers", loaded(false, 0x100, 0x8000),
       runsOf({{0x100, {1, 2, 3}}, {0x8000, {4, 5}}})},
      {"every p_paddr 0: sections at their virtual addresses", loaded(true, 0, 0),
       runsOf({{0x100, {1, 2, 3}}, {0x20000000, {4, 5}}})},
      {"every p_paddr 0: segments at their virtual addresses", loaded(false, 0, 0),
       runsOf({{0x100, {1, 2, 3}}, {0x20000000, {4, 5}}})},
      {"one segment at 0", loaded(true, std::nullopt, 0),
       runsOf({{0, {4, 5}}, {0x100, {1, 2, 3}}})},
      {"a load address that wraps at 2^32", wrapping(), runsOf({{0x10, {1, 2, 3, 4}}})},
      {"none at or past 2^32, 32-bit", near4GiB(false), runsOf({{0xFFFFFFFC, {1, 2, 3, 4}}})},
      {"none at or past 2^32, 64-bit", near4GiB(true), runsOf({{0xFFFFFFFC, {1, 2, 3, 4}}})},
      {"a section past the end",
       damaged([](ElfBuilder& b) {
         // Flags of 0 mean the section takes no memory, yet its bounds are checked before that is
         // considered, so the whole file gives nothing.
         b.addSection(sectionEntry(".cut", kProgBits, 0, 0, 0x100000, 4));
       }),
       {}},
      {"a name table's index that names code",
       damaged([](ElfBuilder& b) { b.fields.shstrndx = 2; }), {}},
      {"not ELF", "\x7F" "ELG" + std::string(60, '\0'), {}},
  });
}

TEST(ElfMemoryTest, AgreesWithTheRecordsInMemory) {
  std::mt19937 random(43);
  int held = 0;
  for (int round = 0; round < 1000; ++round) {
    const std::string content = randomElfImage(random);
    const WalkedMemory walked = walk(content);
    // Damage found in the tables also ends in kEnd; other ends tell of reads that went wrong.
    EXPECT_EQ(walked.end, ReadEnd::kEnd) << round;
    EXPECT_EQ(walked.bytes, referenceMemory(referenceElfRecordsInOrder(content)).bytes) << round;
    held += walked.spans.size() > 1;
    if (::testing::Test::HasFailure()) break;
  }
  // Guards against images that mostly give no more than one span, on which agreement would prove
  // little.
  EXPECT_GT(held, 200);
}

TEST(ElfMemoryTest, EndsAtAReadThatFailsOrFallsShortAndGivesNothing) {
  const ElfBuilder b = overlapping(true);
  const std::string content = b.build();
  // Section 0 is read on its own with the header, so the walk's first block starts one 64-byte
  // entry in.
  const uint64_t walkFrom = b.sectionTableOffset() + 64;  // section 1
  for (const uint64_t readFrom : {uint64_t{0}, walkFrom}) {
    for (const uint64_t cutTo : {CuttingFile::kFails, uint64_t{100}}) {
      CuttingFile file(content, readFrom, cutTo);
      const WalkedMemory walked = walkMemory(elfMemory, file);
      // If the cut never took effect, the checks below would say nothing about it.
      ASSERT_TRUE(file.struck()) << readFrom;
      EXPECT_EQ(walked.end, cutTo == CuttingFile::kFails ? ReadEnd::kError : ReadEnd::kShrank);
      EXPECT_EQ(walked.spans.size(), 0u);
    }
  }
}

}  // namespace
