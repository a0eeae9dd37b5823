/*
 * Builds small ELF files in memory and checks what the reader reports for them: the version with
 * its address, offset and section name, or the reason there is none. The tables of cases go
 * through readElf, which reads at both levels of detail and compares the outcome with a reference
 * reader, so a case states just a file and what it should give. Tests about the amount of reading
 * use PieceFile instead, which counts reads, stands in for files of gigabytes and can shrink
 * midway. Expected reasons quote exact offsets, so they depend on where ElfBuilder places the
 * bytes.
 */
#include "image/elf/elf_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "image/missed_version.h"
#include "platform/memory_disk.h"
#include "testing/elf_builder.h"
#include "testing/reference_readers.h"
#include "version/version_locations.h"

namespace {

using namespace elf_values;

const Bytes kV1234 = {3, 4, 1, 2};
// The explanation when no record starts at a location or comes near one. The addresses are written
// out here, so a change to the built-in locations must be made in this text too.
const char kNoLocation[] =
    "no record starts at a version location "
    "(0x82000, 0x86000, 0x86008, 0x108010, 0x3D8010, 0x3DC010)";

// The bytes of a record at `location` that carry 1.2.3.4, filler around them.
Bytes versionFor(const VersionLocation& location) {
  // The two fillers differ from each other and from the version, so a read at a wrong offset gives
  // other numbers. A location with offset 0 gets 16 bytes, and 0x86000, whose version sits at
  // bytes 16-19, gets 32.
  return concat(concat(filled(location.versionOffset, 0x55), kV1234), filled(12, 0x66));
}

// What a reading found, in one line for the tables of cases.
struct Found {
  // The defaults describe a reading without a version, which is why such cases expect "none",
  // address 0 and no section name. The order of the fields matters, since the cases fill them by
  // position.
  std::string version = "none";
  uint32_t address = 0;
  std::string section;
  std::string reason;  // explained, without a version
};

// Reads `content` at both levels of detail, which must agree with each
// other and with the walk in memory, and tells what they found.
Found readElf(const std::string& content, const LocationSet& set = builtInLocations()) {
  MemoryDisk disk;
  disk.addFile("f.elf", content);
  const ImageRead fast = readElfImage("f.elf", disk, ReadRequest(Detail::kVersion, set));
  const ImageRead told = readElfImage("f.elf", disk, ReadRequest(Detail::kExplained, set));
  // Checked after both readings, so a file left open by either one shows up here.
  EXPECT_EQ(disk.openFiles(), 0);
  EXPECT_EQ(fast.result, told.result);
  Found found;
  if (told.result == ReadResult::kVersion) {
    found = {told.version.versionText(), told.address, told.section, ""};
    EXPECT_EQ(fast.version.versionText(), found.version);
    EXPECT_EQ(fast.address, told.address);
    EXPECT_EQ(fast.section, told.section);
    EXPECT_EQ(told.version.fileName, "f.elf");
    // The offset is compared only when both readings give one; a missing offset at either level
    // fails the check instead of being dereferenced.
    EXPECT_TRUE(fast.position && told.position &&
                fast.position->value == told.position->value);
  } else {
    // A file without a version must still be a completed reading. A failed or shrunken read would
    // fail here, not pass as "none".
    EXPECT_EQ(told.result, ReadResult::kNoVersion);
    found.reason = noVersionReason(told.missed, set);
  }
  // The reference works from the whole content in memory and is asked about the same locations.
  // Each case is therefore checked twice: against its own expectation, and against a second way of
  // reading the tables.
  const ReferenceElfVersion reference = referenceElfVersion(content, set);
  EXPECT_EQ(found.version, reference.version);
  if (told.result == ReadResult::kVersion) {
    EXPECT_EQ(found.address, reference.address);
    EXPECT_EQ(told.position->value, reference.offset);
    EXPECT_EQ(found.section, reference.section);
  }
  return found;
}

// A file with code at 0x80000 and the version's section at `address`, each
// in a loadable segment of its own.
ElfBuilder versionAt(bool is64, bool bigEndian, uint32_t address, const Bytes& bytes) {
  // Entry 0 of the section table is the null entry, so .text is section 1, .fw_version 2 and
  // .comment 3. The damage and cut cases rely on these indexes. The section .comment has no kAlloc
  // flag and no segment, so it is never a record.
  ElfBuilder b(is64, bigEndian);
  b.loadSection(b.addSection(".text", 0x80000, filled(64, 0xAA), kAlloc | 4), 0x80000);
  b.loadSection(b.addSection(".fw_version", address, bytes), address);
  b.addSection(".comment", 0, {'g', 'c', 'c', 0}, 0);
  return b;
}

TEST(ReadElfImageTest, FindsTheVersionAtEveryLocationInEveryForm) {
  for (const VersionLocation& location : versionLocations) {
    for (const bool is64 : {false, true}) {
      for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(addressText(location.targetAddress) + (is64 ? " 64" : " 32") +
                     (bigEndian ? " big" : " little"));
        ElfBuilder b = versionAt(is64, bigEndian, location.targetAddress, versionFor(location));
        const Found sections = readElf(b.build());
        EXPECT_EQ(sections.version, "1.2.3.4");
        EXPECT_EQ(sections.address, location.targetAddress);
        EXPECT_EQ(sections.section, ".fw_version");
        // The same builder now leaves out the section headers. The segment that loaded the section
        // carries the same bytes at the same physical address, so the version stays, but a segment
        // has no name to report.
        b.sectionHeaders = false;
        const Found segments = readElf(b.build());
        EXPECT_EQ(segments.version, "1.2.3.4");
        EXPECT_EQ(segments.section, "");
      }
    }
  }
}

// A section `delta` bytes into a segment of some 0x90000 bytes, most of
// them a hole, whose p_paddr makes p_paddr + delta wrap to 0x82000.
std::string wrapsAt(bool is64) {
  ElfBuilder b(is64, false);
  // The hole must be larger than 0x82000: only then is 0x82000 - delta below zero, so that p_paddr
  // lies near the top of the address range and the sum has to wrap.
  const uint64_t start = b.placeHole(0x90000);
  const uint64_t at = b.place(versionFor(versionLocations[0]));
  const uint64_t delta = at - start;
  b.addSection(sectionEntry(".v", kProgBits, kAlloc, 0x10000 + delta, at, 16));
  // With a delta of exactly 0x90000, the 32-bit p_paddr is 0x100000000 + 0x82000 - 0x90000 =
  // 0xFFFF2000. Adding delta gives 0x100082000, whose low 32 bits are 0x82000. In the 64-bit file
  // the unsigned subtraction itself wraps, to 0xFFFFFFFFFFFF2000.
  const uint64_t wrap = is64 ? 0 : uint64_t{1} << 32;  // 2^64 wraps by itself
  b.addSegment({kLoad, start, 0x10000, wrap + 0x82000 - delta, delta + 16});
  return b.build();
}

TEST(ReadElfImageTest, TakesTheFirstSectionAtItsLoadAddress) {
  const Bytes v82000 = versionFor(versionLocations[0]);
  const Bytes v86000 = versionFor(versionLocations[1]);
  // Each content is built by a lambda called on the spot, so the table holds finished files. Where
  // a wrong rule would also find a version, the cases give the competing records different bytes
  // or make the wrong address no location.
  const struct {
    const char* what;
    std::string content;
    Found found;
  } cases[] = {
      {"in RAM, loaded (AT) at the location",
       [&] {
         ElfBuilder b(false, false);
         b.loadSection(b.addSection(".ram_version", 0x20000000, v86000, kAlloc | kWrite),
                       0x86000);
         return b.build();
       }(),
       {"1.2.3.4", 0x86000, ".ram_version", ""}},
      {"at the location in RAM, loaded elsewhere",
       [&] {
         // The section's own address is a location, but its segment loads it at 0x90000. The load
         // address decides, so nothing is found.
         ElfBuilder b(false, false);
         b.loadSection(b.addSection(".data", 0x82000, v82000, kAlloc | kWrite), 0x90000);
         return b.build();
       }(),
       {"none", 0, "", kNoLocation}},
      {"the second section of a segment that RAM holds",
       [&] {
         ElfBuilder b(false, true);
         // The version follows 0x2000 bytes of code in the file and in memory, so its load address
         // is the segment's 0x80000 + 0x2000 = 0x82000. The segment's size of 0x2000 + 16 just
         // reaches the end of the version's section.
         const size_t text = b.addSection(".text", 0x20000000, filled(0x2000, 1));
         b.addSection(".version", 0x20002000, v82000);
         b.addSegment({kLoad, b.section(text).offset, 0x20000000, 0x80000, 0x2000 + 16});
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".version", ""}},
      {"outside every segment: at its own address",
       [&] {
         ElfBuilder b(false, false);
         b.loadSection(b.addSection(".text", 0x1000, filled(16, 1)), 0x1000);
         b.addSection(".fw_version", 0x82000, v82000);
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".fw_version", ""}},
      {"a 64-bit load address wraps at 2^64", wrapsAt(true), {"1.2.3.4", 0x82000, ".v", ""}},
      {"a 32-bit load address wraps at 4 GiB", wrapsAt(false), {"1.2.3.4", 0x82000, ".v", ""}},
      {"a 64-bit address past 4 GiB is never a location",
       [&] {
         // Both addresses have the low 32 bits of a location, 0x82000 and 0x86000. If they were
         // cut to 32 bits before the comparison, .far would wrongly give a version.
         ElfBuilder b(true, false);
         b.addSection(".far", 0x100082000, v82000);
         b.loadSection(b.addSection(".farther", 0x200000000, v82000), 0x100086000);
         return b.build();
       }(),
       {"none", 0, "", kNoLocation}},
      {"the lowest address first, not the first in the file",
       [&] {
         ElfBuilder b(false, false);
         const uint64_t earlier = b.place(kV1234);
         const uint64_t later = b.place({9, 0, 1, 0});
         b.addSection(sectionEntry(".first", kProgBits, kAlloc, 0x108010, later, 4));
         b.addSection(sectionEntry(".second", kProgBits, kAlloc, 0x3DC010, earlier, 4));
         return b.build();
       }(),
       {"1.0.9.0", 0x108010, ".first", ""}},
      {"the lowest address first, not the first in the section table",
       [&] {
         ElfBuilder b(false, false);
         b.loadSection(b.addSection(".vb", 0x108010, {7, 8, 5, 6}), 0x108010);
         b.loadSection(b.addSection(".va", 0x82000, kV1234), 0x82000);
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".va", ""}},
      {"the lowest load address first, whatever the section's own address",
       [&] {
         ElfBuilder b(false, false);
         // By their own addresses .flash would come first, at 0x108010 against 0x20000000. The
         // load address of .ram, 0x82000, puts it ahead.
         b.addSection(".flash", 0x108010, {7, 8, 5, 6});
         b.loadSection(b.addSection(".ram", 0x20000000, kV1234, kAlloc | kWrite), 0x82000);
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".ram", ""}},
      {"two sections at one location: the first in the table",
       [&] {
         ElfBuilder b(true, false);
         // Three sections share an address. The first has 2 of the 4 bytes needed and is passed
         // over without ending the search; of the two that are long enough, the earlier table
         // entry wins.
         b.addSection(".short", 0x86008, {1, 2});
         b.addSection(".one", 0x86008, kV1234);
         b.addSection(".two", 0x86008, {7, 8, 5, 6});
         return b.build();
       }(),
       {"1.2.3.4", 0x86008, ".one", ""}},
      {"a segment that holds the bytes but not the address stays out",
       [&] {
         ElfBuilder b(false, false);
         const size_t rw = b.addSection(".rw", 0x20280000, v82000, kAlloc | kWrite);
         // The segment's file range starts 16 bytes before the section, so the offset alone would
         // place it at 0x81FF0 + 16 = 0x82000. Its address 0x20280000 is outside the segment's
         // memory, though, so the segment does not count and the section keeps its own address.
         b.addSegment({kLoad, b.section(rw).offset - 16, 0x81FF0, 0x81FF0, 32});
         return b.build();
       }(),
       {"none", 0, "", kNoLocation}},
      {"placed by its offset in the segment, not its address",
       [&] {
         ElfBuilder b(false, false);
         const size_t a = b.addSection(".a", 0x20000000, filled(0x2000, 1), kAlloc | kWrite);
         b.addSection(".b", 0x20004000, v82000, kAlloc | kWrite);
         // In the file .b lies 0x2000 bytes into the segment, in memory 0x4000. The offset gives
         // 0x80000 + 0x2000 = 0x82000, while the address would give 0x84000, which is no location.
         // The memory size of 0x4010 is needed for the segment to contain .b at all.
         b.addSegment({kLoad, b.section(a).offset, 0x20000000, 0x80000, 0x2010, 0x4010});
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".b", ""}},
      {"the first segment that holds it, in program header order",
       [&] {
         ElfBuilder b(false, false);
         const size_t v = b.addSection(".v", 0x20000000, v82000, kAlloc | kWrite);
         b.addSegment({kLoad, b.section(v).offset, 0x20000000, 0x82000, 16});
         // Same bytes and same virtual address as the segment before it, with another physical
         // address that is also a location. The reported address tells which of the two was used.
         b.addSegment({kLoad, b.section(v).offset, 0x20000000, 0x108010, 16});
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".v", ""}},
      {"every p_paddr 0, two segments: the virtual addresses",
       [&] {
         ElfBuilder b(false, false);
         // When all physical addresses are 0 and there are several segments, they are taken as not
         // filled in, and the virtual address 0x82000 counts.
         b.loadSection(b.addSection(".text", 0x80000, filled(16, 1)), 0);
         b.loadSection(b.addSection(".v", 0x82000, v82000), 0);
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".v", ""}},
      {"every p_paddr 0, one segment: loaded at 0",
       [&] {
         ElfBuilder b(false, false);
         // With a single segment a physical address of 0 is taken as it stands. The section loads
         // at 0, although its own address is a location.
         b.loadSection(b.addSection(".v", 0x82000, v82000), 0);
         return b.build();
       }(),
       {"none", 0, "", kNoLocation}},
      {"a table of the null entry alone: the segments are the records",
       [&] {
         ElfBuilder b(false, false);
         b.loadSection(b.addSection(".v", 0x20000000, v82000), 0x82000);
         // One section header is just the null entry, which describes nothing, so the file is read
         // as if it had no section headers. The version comes from the segment's physical address
         // and has no section name.
         b.fields.shnum = 1;
         b.fields.shstrndx = 0;
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, "", ""}},
      {"not allocated, no file bytes, empty: no records",
       [&] {
         ElfBuilder b(true, true);
         // Each section would match a location if its flags, type or size were ignored. They are
         // not near misses either: the reason stays the general one and names none of them.
         b.addSection(".note", 0x82000, v82000, 0);
         b.addSection(".bss", 0x86008, v82000, kAlloc | kWrite, kNoBits);
         b.addSection(".empty", 0x108010, {});
         return b.build();
       }(),
       {"none", 0, "", kNoLocation}},
      {"a short section is passed over",
       [&] {
         ElfBuilder b(false, false);
         // At 0x86000 the version sits in bytes 16-19, so 16 bytes end just before it. The search
         // goes on to the next location.
         b.addSection(".short", 0x86000, filled(16, 7));
         b.addSection(".later", 0x3D8010, kV1234);
         return b.build();
       }(),
       {"1.2.3.4", 0x3D8010, ".later", ""}},
      {"the section count and name table index in section 0",
       [&] {
         ElfBuilder b(false, false);
         b.addSection(".fw_version", 0x82000, v82000);
         // ELF's form for counts too large for the header: a section count of 0 and a name table
         // index of 0xFFFF send the reader to entry 0, whose size holds the count and whose link
         // holds the index. The 3 entries are the null entry, .fw_version and the name table,
         // which has index 2.
         b.first.size = 3;
         b.first.link = 2;
         b.fields.shnum = 0;
         b.fields.shstrndx = 0xFFFF;
         return b.build();
       }(),
       {"1.2.3.4", 0x82000, ".fw_version", ""}},
      {"segments only: loadable ones with file bytes, at their physical address",
       [&] {
         ElfBuilder b(true, false);
         b.sectionHeaders = false;
         // The first two segments are at lower locations but must not count: one is a note, and
         // the other has 16 bytes in memory and none in the file. The third is found by its
         // physical address, not by its virtual one.
         b.addSegment({kNote, b.place(kV1234), 0x82000, 0x82000, 4});
         b.addSegment({kLoad, b.place({}), 0x86008, 0x86008, 0, 16});
         b.addSegment({kLoad, b.place({1, 0, 9, 0}), 0x20000000, 0x108010, 4});
         return b.build();
       }(),
       {"9.0.1.0", 0x108010, "", ""}},
      {"segments only: the lowest physical address first",
       [&] {
         ElfBuilder b(false, true);
         b.sectionHeaders = false;
         b.addSegment({kLoad, b.place({1, 0, 9, 0}), 0x3D8010, 0x3D8010, 4});
         b.addSegment({kLoad, b.place(kV1234), 0x20000000, 0x108010, 4});
         return b.build();
       }(),
       {"1.2.3.4", 0x108010, "", ""}},
      {"segments only, every p_paddr 0: the virtual addresses",
       [&] {
         ElfBuilder b(false, false);
         b.sectionHeaders = false;
         // With both physical addresses 0 the virtual ones also set the order: 0x86008 comes
         // before 0x108010, although its segment is listed second.
         b.addSegment({kLoad, b.place({1, 0, 9, 0}), 0x108010, 0, 4});
         b.addSegment({kLoad, b.place(kV1234), 0x86008, 0, 4});
         return b.build();
       }(),
       {"1.2.3.4", 0x86008, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Found found = readElf(c.content);
    EXPECT_EQ(found.version, c.found.version);
    EXPECT_EQ(found.address, c.found.address);
    EXPECT_EQ(found.section, c.found.section);
    EXPECT_EQ(found.reason, c.found.reason);
  }
}

TEST(ReadElfImageTest, ReadsAtTheChosenLocations) {
  ElfBuilder b(false, false);
  b.addSection(".v", 0x82000, kV1234);
  b.addSection(".chosen", 0x1000, concat(filled(8, 0), {30, 40, 10, 20}));
  const LocationSet chosen{{chosenLocation(0x1000, 8)}, true};
  EXPECT_EQ(readElf(b.build(), chosen).version, "10.20.30.40");
}

TEST(ReadElfImageTest, NamesTheSectionThatComesNearest) {
  // The magic is written as two literals because a hex escape takes all hex digits that follow it:
  // the E of "EL" would otherwise become part of \x7f.
  const struct {
    const char* what;
    std::string content;
    std::string reason;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"text", "S00600004844521B\n", "not an ELF file"},
      {"part of the magic", "\x7f" "EL", "not an ELF file"},
      {"covering",
       [] {
         ElfBuilder b(false, false);
         // The section spans 0x81F00 + 0x1100 - 1 = 0x82FFF. It contains the location, but a
         // record counts only when it starts there, so this is a near miss and not a version.
         b.addSection(".rodata", 0x81F00, filled(0x1100, 0));
         return b.build();
       }(),
       "the section .rodata spans 0x81F00-0x82FFF and covers 0x82000, but a version "
       "record must start there"},
      {"short",
       [] {
         ElfBuilder b(false, true);
         // These 8 bytes move the next section from offset 512, where the builder puts the first
         // one, to the 520 that the reason quotes.
         b.addSection(".text", 0x80000, filled(8, 0));
         b.addSection(".fw_version", 0x86000, filled(16, 0));
         return b.build();
       }(),
       "the section .fw_version at 0x86000 (offset 520) has 16 data bytes; the version is "
       "read from data bytes 16-19 (0x86010-0x86013), so it needs 20"},
      {"short segment",
       [] {
         ElfBuilder b(true, false);
         b.sectionHeaders = false;
         b.addSegment({kLoad, b.place(filled(2, 0)), 0x86008, 0x86008, 2});
         return b.build();
       }(),
       "the record at 0x86008 (offset 512) has 2 data bytes; the version is read from "
       "data bytes 0-3 (0x86008-0x8600B), so it needs 4"},
      {"a name out of the name table",
       [] {
         ElfBuilder b(false, false);
         ElfSectionEntry rodata =
             sectionEntry(".rodata", kProgBits, kAlloc, 0x3D8000, b.place(filled(32, 0)), 32);
         // A name index outside the name table does not make the file unreadable. The section is
         // still considered, and the text calls it a record at its file offset because it has no
         // name to show.
         rodata.nameAt = 0xFFFF;
         b.addSection(rodata);
         return b.build();
       }(),
       "the record at offset 512 spans 0x3D8000-0x3D801F and covers 0x3D8010, but a version "
       "record must start there"},
      {"the first near miss in address order",
       [] {
         ElfBuilder b(false, false);
         // Four near misses, two short and two covering, with the lowest address neither first nor
         // last in the table. The section .early at 0x86008 must be named.
         b.addSection(".late", 0x3D8010, filled(2, 0));
         b.addSection(".early", 0x86008, filled(1, 0));
         b.addSection(".cover-late", 0x3DC000, filled(32, 0));
         b.addSection(".cover-early", 0x108000, filled(32, 0));
         return b.build();
       }(),
       "the section .early at 0x86008 (offset 520) has 1 data byte; the version is read from "
       "data bytes 0-3 (0x86008-0x8600B), so it needs 4"},
      {"a covering section in address order",
       [] {
         ElfBuilder b(false, false);
         b.addSection(".cover-late", 0x3DC000, filled(32, 0));
         b.addSection(".cover-early", 0x108000, filled(32, 0));
         return b.build();
       }(),
       "the section .cover-early spans 0x108000-0x10801F and covers 0x108010, but a version "
       "record must start there"},
      {"a name shown safely",
       [] {
         ElfBuilder b(false, false);
         // Control bytes in a section name must come out as printable text such as \x1B, so that a
         // file cannot send escape sequences to the terminal on which the reason is shown.
         b.addSection(".v\x1b]0;owned\x07", 0x82000, filled(2, 0));
         return b.build();
       }(),
       "the section .v\\x1B]0;owned\\x07 at 0x82000 (offset 512) has 2 data bytes; the version "
       "is read from data bytes 0-3 (0x82000-0x82003), so it needs 4"},
      {"no section near a location",
       [] {
         ElfBuilder b(true, true);
         b.addSection(".text", 0x80000, filled(8, 0));
         return b.build();
       }(),
       kNoLocation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readElf(c.content).reason, c.reason);
  }
}


// The file of the damage cases: code, the version at 0x82000, a comment.
ElfBuilder damageBase() { return versionAt(false, false, 0x82000, kV1234); }

TEST(ReadElfImageTest, DamagedTablesGiveNoVersionAndSayWhy) {
  // Each damage is a lambda without captures, so it fits a plain function pointer and can be
  // applied to a fresh builder in the loop. The version's own bytes stay intact in these cases;
  // the reading must refuse the file because of its tables.
  const struct {
    const char* what;
    void (*damage)(ElfBuilder&);
    std::string reason;  // "{size}" and "{shoff}" stand for the file's
  } cases[] = {
      {"class", [](ElfBuilder& b) { b.fields.fileClass = 3; },
       "the ELF header's class byte is 0x03, neither 1 (32-bit) nor 2 (64-bit)"},
      {"byte order", [](ElfBuilder& b) { b.fields.byteOrder = 0; },
       "the ELF header's byte order byte is 0x00, neither 1 (little-endian) nor 2 (big-endian)"},
      {"program header entry size", [](ElfBuilder& b) { b.fields.phentsize = 56; },
       "the program header table's entries are 56 bytes each, not the 32 of a 32-bit ELF file"},
      {"section header entry size", [](ElfBuilder& b) { b.fields.shentsize = 0; },
       "the section header table's entries are 0 bytes each, not the 40 of a 32-bit ELF file"},
      {"more program headers than the file holds", [](ElfBuilder& b) { b.fields.phnum = 0xFF00; },
       "the program header table (65280 entries of 32 bytes at offset 52) runs past the end "
       "of the file ({size} bytes)"},
      {"section headers past the end", [](ElfBuilder& b) { b.fields.shoff = 0x10000; },
       "the section header table (5 entries of 40 bytes at offset 65536) runs past the end of "
       "the file ({size} bytes)"},
      {"section headers past the end, their count in section 0",
       [](ElfBuilder& b) {
         // A header count of 0 means that the count is in entry 0, which lies past the end here.
         // It cannot be known, so the expected text gives the entry size and the offset but no
         // number of entries.
         b.fields.shoff = 0x10000;
         b.fields.shnum = 0;
       },
       "the section header table (entries of 40 bytes at offset 65536) runs past the end of "
       "the file ({size} bytes)"},
      {"one section header past the end", [](ElfBuilder& b) {
         b.fields.shoff = 0x10000;
         b.fields.shnum = 1;
       },
       "the section header table (1 entry of 40 bytes at offset 65536) runs past the end of "
       "the file ({size} bytes)"},
      {"more sections than the file holds", [](ElfBuilder& b) { b.fields.shnum = 0xFFF0; },
       "the section header table (65520 entries of 40 bytes at offset {shoff}) runs past the "
       "end of the file ({size} bytes)"},
      {"a section count in section 0 beyond the file",
       [](ElfBuilder& b) {
         b.fields.shnum = 0;
         b.first.size = 1000;
       },
       "the section header table (1000 entries of 40 bytes at offset {shoff}) runs past the "
       "end of the file ({size} bytes)"},
      {"program headers over the file header", [](ElfBuilder& b) { b.fields.phoff = 16; },
       "the program header table (offsets 16-79) overlaps the ELF header (offsets 0-51)"},
      {"section headers over the program headers", [](ElfBuilder& b) { b.fields.shoff = 60; },
       "the section header table (offsets 60-259) overlaps the program header table (offsets "
       "52-115)"},
      {"no section of the name table's index", [](ElfBuilder& b) { b.fields.shstrndx = 5; },
       "the index of the section name table, 5, is no string table section (the file has 5 "
       "sections)"},
      {"the name table's index in section 0 names code",
       [](ElfBuilder& b) {
         // The index goes through entry 0 again, and 1 is .text. An index that exists is not
         // enough: the section must also be a string table.
         b.fields.shstrndx = 0xFFFF;
         b.first.link = 1;
       },
       "the index of the section name table, 1, is no string table section (the file has 5 "
       "sections)"},
      {"the name table past the end",
       [](ElfBuilder& b) {
         // The added section becomes number 4, after .comment, and is made the name table. Since
         // the names themselves are what is out of reach, the text describes the section by its
         // role and not by a name.
         b.addSection(sectionEntry(".names", kStrTab, 0, 0, 0x100000, 8));
         b.fields.shstrndx = 4;
       },
       "section 4 (the section name table) runs past the end of the file: 8 bytes at offset "
       "1048576, and the file has {size} bytes"},
      {"a section past the end, after the version",
       [](ElfBuilder& b) { b.addSection(sectionEntry(".tail", kProgBits, 0, 0, 0x100000, 4)); },
       "section 4 (.tail) runs past the end of the file: 4 bytes at offset 1048576, and the "
       "file has {size} bytes"},
      {"a section past the end, its name shown safely",
       [](ElfBuilder& b) {
         // The backslash is escaped as well, as \x5C. A backslash in the shown text therefore
         // starts an escape and cannot be mistaken for one that was in the name.
         b.addSection(sectionEntry(".t\x1b[2J\\\xff", kProgBits, 0, 0, 0x100000, 4));
       },
       "section 4 (.t\\x1B[2J\\x5C\\xFF) runs past the end of the file: 4 bytes at offset "
       "1048576, and the file has {size} bytes"},
      {"a loadable segment past the end",
       [](ElfBuilder& b) { b.addSegment({kLoad, 0x100000, 0x90000, 0x90000, 16}); },
       "program header 2 (a loadable segment) runs past the end of the file: 16 bytes at "
       "offset 1048576, and the file has {size} bytes"},
  };
  // The undamaged file must give its version first; otherwise the cases below could pass for a
  // reason other than their damage.
  ASSERT_EQ(readElf(damageBase().build()).version, "1.2.3.4");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ElfBuilder b = damageBase();
    c.damage(b);
    std::string reason = c.reason;
    // Filled in after the damage, since an added section or segment changes the file's size and
    // the place of its tables. One occurrence of each mark is replaced, so a reason may use a mark
    // once.
    for (const auto& [mark, value] : {std::pair<std::string, uint64_t>{"{size}", b.size()},
                                      {"{shoff}", b.sectionTableOffset()}}) {
      const size_t at = reason.find(mark);
      if (at != std::string::npos) reason.replace(at, mark.size(), std::to_string(value));
    }
    EXPECT_EQ(readElf(b.build()).reason, reason);
  }
}

TEST(ReadElfImageTest, ACutFileGivesAVersionOnlyWhenItsBytesAreWhole) {
  for (const bool sectionHeaders : {true, false}) {
    SCOPED_TRACE(sectionHeaders ? "sections" : "segments only");
    ElfBuilder b = damageBase();
    b.sectionHeaders = sectionHeaders;
    const std::string whole = b.build();
    // Section 2 is .fw_version, whose content is just the 4 version bytes. From this size on, a
    // file without section headers holds all that its segments refer to.
    const uint64_t versionEnd = b.section(2).offset + 4;
    for (size_t size = 0; size <= whole.size(); ++size) {
      const Found found = readElf(whole.substr(0, size));
      // With section headers even one missing byte costs the version, because the tables must be
      // whole. Without them, only .comment and what follows it can be cut, since no segment refers
      // to those bytes.
      const bool kept = size == whole.size() || (!sectionHeaders && size >= versionEnd);
      EXPECT_EQ(found.version, kept ? "1.2.3.4" : "none") << size;
      // Exactly one of the two must be there: a version without a reason, or a reason without a
      // version. This covers each size from the empty file to the whole one.
      EXPECT_NE(found.version == "none", found.reason.empty()) << size;
    }
  }
  const std::string whole = damageBase().build();
  // The magic takes 4 bytes, so 3 are not recognised as ELF at all, while 5 are an ELF file with a
  // broken header. The 51 bytes are one short of the 52-byte header of a 32-bit file.
  EXPECT_EQ(readElf(whole.substr(0, 3)).reason, "not an ELF file");
  EXPECT_EQ(readElf(whole.substr(0, 5)).reason,
            "the ELF header is cut short: the file has 5 bytes");
  EXPECT_EQ(readElf(whole.substr(0, 51)).reason,
            "the ELF header is cut short: the file has 51 bytes");
}

TEST(ReadElfImageTest, AgreesWithAWalkInMemory) {
  // The fixed seed starts the engine at the same sequence in each run. The comparison with the
  // reference happens inside readElf; this loop just supplies the files and stops at the first
  // round that fails.
  std::mt19937 random(18);
  int versions = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string file = randomElfImage(random);
    const Found found = readElf(file);
    versions += found.version != "none";
    if (::testing::Test::HasFailure()) break;
  }
  // Guards the test itself: if nearly all random files had no version, the two readers would agree
  // without showing much. More than a tenth of the rounds must find one.
  EXPECT_GT(versions, 400);
}

// A file served from the pieces of a builder, zeros between them, as large
// as the builder made it without holding it. It counts its reads and the
// bytes they gave, and shrinks to `shrinkTo` bytes after its first `reads`.
class PieceFile : public File {
 public:
  explicit PieceFile(const ElfBuilder& b)
      : pieces_(b.pieces()), size_(b.size()), end_(size_) {}

  void shrinkAfter(int reads, uint64_t shrinkTo) {
    shrinkAfter_ = reads;
    shrinkTo_ = shrinkTo;
  }
  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    // Compares the number of reads already made, so 0 shrinks the file before the first read gives
    // anything, and the default of -1 never matches. The minimum keeps a shrink from making the
    // file larger. Reads that give nothing are counted too.
    if (reads_++ == shrinkAfter_) end_ = std::min(end_, shrinkTo_);
    if (offset >= end_) return 0;
    const uint64_t n = std::min<uint64_t>(size, end_ - offset);
    std::memset(buffer, 0, n);
    for (const ElfBuilder::Piece& piece : pieces_) {
      // Copies the part that the read and the piece share; the rest stays zero. With a piece of 20
      // bytes at offset 100 and a read of 16 bytes at 110, from is 110 and to is 120: ten bytes go
      // from index 10 of the piece to the start of the buffer.
      const uint64_t from = std::max(offset, piece.offset);
      const uint64_t to = std::min(offset + n, piece.offset + piece.bytes.size());
      if (from >= to) continue;
      std::memcpy(static_cast<char*>(buffer) + (from - offset),
                  piece.bytes.data() + (from - piece.offset), to - from);
    }
    given_ += n;
    return static_cast<int64_t>(n);
  }
  // Stays at the original size after a shrink, so the reader can learn of it only from a read that
  // gives less than it asked for.
  uint64_t size() const override { return size_; }
  // With `tellHoles`, the gaps between the pieces are holes of a sparse file.
  uint64_t dataFrom(uint64_t offset) override {
    if (!tellHoles) return offset;
    for (const ElfBuilder::Piece& piece : pieces_) {
      // The first piece that ends after the offset decides, which needs the pieces in ascending
      // order. For a piece at 100-119, offset 50 gives 100, and offset 110 gives 110 itself.
      if (piece.offset + piece.bytes.size() > offset) return std::max(offset, piece.offset);
    }
    return offset;
  }

  bool tellHoles = false;
  int reads() const { return reads_; }
  uint64_t given() const { return given_; }

 private:
  std::vector<ElfBuilder::Piece> pieces_;
  uint64_t size_;
  uint64_t end_;
  int shrinkAfter_ = -1;
  uint64_t shrinkTo_ = 0;
  int reads_ = 0;
  uint64_t given_ = 0;
};

// A file of `count` section headers, all but a few of them null entries
// in a hole: section 0 gives the count, and the version's section is the
// last entry.
ElfBuilder manySections(uint64_t count) {
  ElfBuilder b(true, false);
  const uint64_t version = b.place(kV1234);
  Bytes first(64, 0);
  // Bytes 32-39 of a 64-bit section header are its size, written here in little-endian order. For
  // a count of 1000000, or 0xF4240, they begin 0x40, 0x42, 0x0F.
  for (int i = 0; i < 8; ++i) first[32 + i] = static_cast<uint8_t>(count >> (8 * i));
  const uint64_t table = b.place(first);
  // The first and last entries are written out, so the hole stands for count - 2 of them; count
  // must be at least 2, or the unsigned subtraction wraps.
  b.placeHole((count - 2) * 64);
  Bytes last(64, 0);
  last[4] = kProgBits;
  last[8] = kAlloc;
  for (int i = 0; i < 4; ++i) last[16 + i] = static_cast<uint8_t>(0x82000 >> (8 * i));
  for (int i = 0; i < 8; ++i) last[24 + i] = static_cast<uint8_t>(version >> (8 * i));
  last[32] = 4;
  b.place(last);
  b.sectionHeaders = false;
  // The builder makes no table of its own; the header is pointed at the entries placed above. The
  // section count of 0 sends the reader to the size in entry 0.
  b.fields.shoff = table;
  b.fields.shnum = 0;
  return b;
}

TEST(ReadElfImageTest, ReadsALargeTableInFewReadsAndRefusesAHugeOne) {
  for (const bool holes : {false, true}) {
    PieceFile large(manySections(1000000));
    large.tellHoles = holes;
    const ImageRead read = readElfFile(large, "many.elf", Detail::kExplained);
    EXPECT_EQ(read.version.versionText(), "1.2.3.4");
    EXPECT_EQ(read.address, 0x82000u);
    // 64 MB of entries; in a hole, none of them read.
    EXPECT_LT(large.reads(), holes ? 8 : 300);
    EXPECT_LT(large.given(), holes ? 1024 * 1024 : 65 * 1000 * 1000);
  }

  // One entry over the limit of 2^24 = 16777216. The table would take a little over 1 GiB, and the
  // file is large enough to hold it, so it is the limit and not the file's end that refuses it.
  PieceFile huge(manySections((uint64_t{1} << 24) + 1));
  const ImageRead refused = readElfFile(huge, "huge.elf", Detail::kExplained);
  EXPECT_EQ(refused.result, ReadResult::kNoVersion);
  EXPECT_EQ(noVersionReason(refused.missed, builtInLocations()),
            "the section header table holds 16777217 entries; fwver reads at most 16777216");
  // The count must be judged once entry 0 is known, before the table itself is read.
  EXPECT_LT(huge.given(), 1024u);
}

TEST(ReadElfImageTest, EndsAtAReadThatFailsOrFallsShort) {
  const ElfBuilder b = versionAt(true, false, 0x82000, kV1234);
  const std::string content = b.build();
  const uint64_t shoff = b.sectionTableOffset();
  // The failing offsets lie in the file header, in the second program header (64 bytes of header
  // plus one 56-byte entry), in the first section header and in the fourth. A failure in a table
  // must not be reported as a file without a version.
  for (const uint64_t failAt : {uint64_t{0}, uint64_t{64 + 56}, shoff, shoff + 3 * 64}) {
    MemoryDisk disk;
    disk.addFailingFile("f.elf", content, failAt);
    for (const Detail detail : {Detail::kVersion, Detail::kExplained}) {
      const ImageRead read = readElfImage("f.elf", disk, detail);
      EXPECT_EQ(read.result, ReadResult::kUnableToRead) << failAt;
      EXPECT_FALSE(read.version.valid);
    }
  }
  // An undisturbed reading first, to learn how many reads it takes. The loop below uses the same
  // level of detail, since its counts are compared with this one.
  PieceFile whole(b);
  ASSERT_EQ(readElfFile(whole, "f.elf", Detail::kExplained).result, ReadResult::kVersion);
  // Shrinks the file before each read in turn, the last one included. With reads equal to the
  // total, the shrink would come only at a read that is never made, so the version must still be
  // found.
  for (int reads = 0; reads <= whole.reads(); ++reads) {
    for (const uint64_t shrinkTo : {0, 100}) {
      PieceFile file(b);
      file.shrinkAfter(reads, shrinkTo);
      const ImageRead read = readElfFile(file, "f.elf", Detail::kExplained);
      const bool shrank = reads < whole.reads();
      EXPECT_EQ(read.result, shrank ? ReadResult::kShrank : ReadResult::kVersion) << reads;
      EXPECT_EQ(read.version.valid, !shrank);
      if (shrank) {
        EXPECT_EQ(read.error, "the file shrank while it was read (" + std::to_string(shrinkTo) +
                                  " of " + std::to_string(b.size()) + " bytes)");
      }
    }
  }
}

TEST(ReadElfImageTest, ReadsOnlyTheTablesAndTheVersionBytes) {
  ElfBuilder b(true, false);
  const uint64_t big = uint64_t{4} << 30;
  // The hole puts the version's offset past 4 GiB, which needs the 64-bit form and would expose an
  // offset cut to 32 bits.
  b.addSection(sectionEntry(".big", kProgBits, kAlloc, 0x10000000, b.placeHole(big), big));
  b.addSection(".fw_version", 0x82000, kV1234);
  ASSERT_GT(b.size(), big);
  for (const Detail detail : {Detail::kVersion, Detail::kExplained}) {
    PieceFile file(b);
    const ImageRead read = readElfFile(file, "big.elf", detail);
    EXPECT_EQ(read.version.versionText(), "1.2.3.4");
    EXPECT_EQ(read.section, ".fw_version");
    // The file does not tell its holes here, so the small total can come only from leaving the
    // content of .big unread.
    EXPECT_LT(file.given(), 16u * 1024);
  }
}

// Read by address, thousands of sections over one field, more than a
// reading keeps at once: the first in load-address order holds its bytes,
// whether the table lists it first or last. Section i starts below(i)
// bytes under 0x82000, all of them at one offset, so that each gives
// another version.
TEST(ReadElfImageTest, ByAddressTheFirstOfThousandsOfOverlappingSectionsHoldsTheField) {
  constexpr uint32_t kCount = 5000;
  Bytes data = filled(kCount + 3, 0x11);
  // The version takes the last 4 of the 5003 bytes, at index 4999. Only a section that starts 4999
  // bytes below 0x82000 has them at that address.
  std::copy(kV1234.begin(), kV1234.end(), data.begin() + kCount - 1);
  for (const bool lowestLast : {false, true}) {
    // Gives the distances 0 to 4999, rising or falling with the table index. The lowest section is
    // number 4999 when lowestLast is set and number 0 otherwise.
    const auto below = [lowestLast](uint32_t i) { return lowestLast ? i : kCount - 1 - i; };
    ElfBuilder b(false, false);
    const uint64_t offset = b.place(data);
    for (uint32_t i = 0; i < kCount; ++i) {
      b.addSection(sectionEntry(".s" + std::to_string(i), kProgBits, kAlloc, 0x82000 - below(i),
                                offset, below(i) + 4));
    }
    MemoryDisk disk;
    disk.addFile("f.elf", b.build());
    ReadRequest request(Detail::kExplained, builtInLocations());
    // Without this a record must start at the location; here a section that merely contains the
    // field counts as well.
    request.byAddress = true;
    const ImageRead read = readElfImage("f.elf", disk, request);
    EXPECT_EQ(read.version.versionText(), "1.2.3.4") << lowestLast;
    EXPECT_EQ(read.section, ".s" + std::to_string(lowestLast ? kCount - 1 : 0));
  }
}

}  // namespace
