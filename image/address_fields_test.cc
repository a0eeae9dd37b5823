// Reading by address: which record holds each byte of a version field,
// which location decides, and what every format's reader makes of it.
#include "image/address_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/bin/bin_image.h"
#include "image/elf/elf_image.h"
#include "image/ihex/ihex_image.h"
#include "image/sbin/sbin_image.h"
#include "image/srec/srec_image.h"
#include "platform/memory_disk.h"
#include "testing/elf_builder.h"
#include "testing/image_builder.h"

namespace {

// One record as a reading gives it.
struct Record {
  uint32_t address;
  Bytes bytes;
};

LocationSet chosen(std::vector<VersionLocation> locations) {
  return LocationSet{std::move(locations), true};
}

// What the fields make of `records`, taken in order: the version (or
// "none: " and the reason) and the offset of the record of its first byte,
// each record's offset being its index.
std::string verdict(const LocationSet& set, const std::vector<Record>& records,
                    bool* decidedEarly = nullptr) {
  AddressFields fields(set);
  for (size_t i = 0; i < records.size(); ++i) {
    if (decidedEarly) *decidedEarly = fields.decided();
    const Record& r = records[i];
    fields.take(r.address, r.bytes.data(), r.bytes.size(), [i] { return RecordPosition::offset(i); });
  }
  ImageRead read;
  if (!fields.conclude("f", &read, &read.missed)) return "none: " + noVersionReason(read.missed, set);
  return read.version.versionText() + " @" + std::to_string(read.position->value);
}

TEST(AddressFieldsTest, FillsEachFieldFromWhicheverRecordsHoldIt) {
  const LocationSet at82002 = chosen({chosenLocation(0x82002, 0)});
  const struct {
    const char* what;
    LocationSet set;
    std::vector<Record> records;
    const char* expected;
  } cases[] = {
      {"across two records", at82002, {{0x81FF0, concat(filled(0x12, 0), {3})}, {0x82003, {4, 1, 2}}},
       "1.2.3.4 @0"},
      {"the first record in order holds a byte",
       at82002, {{0x82002, {3, 4, 1, 2}}, {0x82000, {9, 9, 9, 9, 9, 9}}}, "1.2.3.4 @0"},
      {"a record inside the field", at82002,
       {{0x82003, {4}}, {0x82002, {3, 9, 1}}, {0x82005, {2}}}, "1.2.3.4 @1"},
      {"erased flash is passed over",
       chosen({chosenLocation(0x82000, 0), chosenLocation(0x90000, 0)}),
       {{0x82000, filled(4, 0xFF)}, {0x90000, {3, 4, 1, 2}}}, "1.2.3.4 @1"},
      {"the locations' order decides, not the records'",
       chosen({chosenLocation(0x90000, 0), chosenLocation(0x82000, 0)}),
       {{0x82000, {3, 4, 1, 2}}, {0x90000, {7, 8, 5, 6}}}, "5.6.7.8 @1"},
      {"the offset and the layout place the field",
       chosen({chosenLocation(0x82000, 300, *layoutNamed("str:4"))}),
       {{0x8212C, {'v', '1', 0, 'x'}}}, "v1 @0"},
      {"why each field gives none",
       chosen({chosenLocation(0x82000, 0), chosenLocation(0x86000, 0), chosenLocation(0x90000, 0),
               chosenLocation(0xA0000, 0, *layoutNamed("str:4"))}),
       {{0x81FFE, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}, {0x86002, {1, 2}}, {0xA0000, {'a', 7, 0, 0}}},
       "none: read by address, no version field gives a version: 0x82000-0x82003 is erased "
       "(every byte 0xFF); records hold 2 of the 4 bytes at 0x86000-0x86003; no record holds "
       "0x90000-0x90003; 0xA0000-0xA0003 holds the byte 0x07 at 0xA0001, in the version string "
       "of str:4: only printable ASCII may come before its first NUL"},
      {"fields that run or lie past 32-bit addresses",
       chosen({chosenLocation(0xFFFFFFFE, 0), chosenLocation(0xFFFFFFFF, 65531)}),
       {{0xFFFFFFF0, filled(16, 0)}},
       "none: read by address, no version field gives a version: the version field at "
       "0xFFFFFFFE-0xFFFFFFFF runs 2 bytes past the end of the 32-bit address space; the version "
       "field at 0xFFFFFFFF+65531 lies past the end of the 32-bit address space"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.set, c.records), c.expected) << c.what;
}

TEST(AddressFieldsTest, DecidesOnlyOnceEveryEarlierLocationIsWhole) {
  const LocationSet set = chosen({chosenLocation(0x82000, 0), chosenLocation(0x90000, 0)});
  bool early = true;
  // The second location's field is whole first, but the first may still come.
  verdict(set, {{0x90000, {3, 4, 1, 2}}, {0x82000, {7, 8, 5, 6}}}, &early);
  EXPECT_FALSE(early);
  verdict(set, {{0x82000, {3, 4, 1, 2}}, {0x90000, {7, 8, 5, 6}}}, &early);
  EXPECT_TRUE(early);
}

// One memory image, 0x81FF0-0x8201F with the version at 0x82006-0x82009
// (no record starts there), written in every format.
const Bytes kMemory = [] {
  Bytes bytes = filled(0x30, 0x11);
  bytes[0x16] = 3, bytes[0x17] = 4, bytes[0x18] = 1, bytes[0x19] = 2;
  return bytes;
}();

Bytes slice(size_t from, size_t count) {
  return Bytes(kMemory.begin() + from, kMemory.begin() + from + count);
}

std::string asSrec() {
  std::string text = srecLine(0, 0, {'h'}) + "\n";
  for (size_t at = 0; at < kMemory.size(); at += 16) {
    text += srecLine(2, static_cast<uint32_t>(0x81FF0 + at), slice(at, 16)) + "\n";
  }
  return text;
}

std::string asIhex() {
  std::string text = ihexLine(4, 0, {0x00, 0x08}) + "\n";
  for (size_t at = 0; at < kMemory.size(); at += 16) {
    text += ihexLine(0, static_cast<uint16_t>(0x1FF0 + at), slice(at, 16)) + "\n";
  }
  return text + ihexLine(1, 0, {}) + "\n";
}

std::string asSbin() {
  std::vector<std::string> records;
  for (size_t at = 0; at < kMemory.size(); at += 16) {
    records.push_back(sbinRecord(static_cast<uint32_t>(0x81FF0 + at), slice(at, 16)));
  }
  return sbinImage(records);
}

// The section's offset in `*at`.
std::string asElf(uint64_t* at) {
  ElfBuilder elf(false, false);
  *at = elf.section(elf.addSection(".text", 0x81FF0, kMemory)).offset;
  return elf.build();
}

// kMemory in one format.
struct FormatImage {
  const char* name;
  std::string content;
  ImageReader read;
  RecordPosition first;  // the record of the version's first byte
};

// Reads `f` by address for `set`, whose location at `address` decides, and
// by the record rule, which finds no record at a location.
void expectReadByAddress(const FormatImage& f, const LocationSet& set, uint32_t address) {
  MemoryDisk disk;
  disk.addFile(f.name, f.content);
  for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
    ReadRequest request(detail, set);
    request.base = 0x81FF0;
    request.byAddress = true;
    const ImageRead read = f.read(f.name, disk, request);
    ASSERT_EQ(read.result, ReadResult::kVersion) << f.name << " " << read.missed.fields.size();
    EXPECT_EQ(read.version.versionText(), "1.2.3.4") << f.name;
    EXPECT_EQ(read.address, address) << f.name;
    if (detail == Detail::kExplained || f.first.unit == RecordPosition::Unit::kOffset) {
      ASSERT_TRUE(read.position) << f.name;
      EXPECT_EQ(read.position->value, f.first.value) << f.name;
    }
    // By the record rule no record starts there.
    request.byAddress = false;
    if (f.read != readBinImage) {
      EXPECT_EQ(f.read(f.name, disk, request).result, ReadResult::kNoVersion) << f.name;
    }
  }
}

TEST(AddressFieldsTest, EveryFormatReadsTheFieldByAddress) {
  uint64_t sectionAt;
  const std::string elf = asElf(&sectionAt);
  const FormatImage formats[] = {
      {"f.srec", asSrec(), readSrecImage, RecordPosition::line(3)},
      {"f.hex", asIhex(), readIhexImage, RecordPosition::line(3)},
      {"f.sbin", asSbin(), readSbinImage, RecordPosition::offset(2 + 30)},
      {"f.elf", elf, readElfImage, RecordPosition::offset(sectionAt)},
      {"f.bin", std::string(kMemory.begin(), kMemory.end()), readBinImage,
       RecordPosition::offset(0)},
  };
  const struct {
    LocationSet set;
    uint32_t address;  // the deciding location's
  } sets[] = {
      {chosen({chosenLocation(0x82006, 0)}), 0x82006},
      // Two fields that end at one address.
      {chosen({chosenLocation(0x82004, 2), chosenLocation(0x82006, 0)}), 0x82004},
  };
  for (const auto& s : sets) {
    for (const FormatImage& f : formats) expectReadByAddress(f, s.set, s.address);
  }
}

// A field across 0x10000 or 0x1000000, its lines of two address widths:
// the line below the boundary has fewer address digits than the field's end.
TEST(AddressFieldsTest, SrecLinesOfEitherAddressWidthHoldAField) {
  const struct {
    uint32_t field;
    std::string text;
  } cases[] = {
      {0xFFFE, srecLine(1, 0xFFF0, concat(filled(14, 0), {3, 4})) + "\n" +
                   srecLine(2, 0x10000, {1, 2}) + "\n"},
      {0xFFFFFE, srecLine(2, 0xFFFFF0, concat(filled(14, 0), {3, 4})) + "\n" +
                     srecLine(3, 0x1000000, {1, 2}) + "\n"},
  };
  for (const auto& c : cases) {
    MemoryDisk disk;
    disk.addFile("f.srec", c.text);
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      ReadRequest request(detail, chosen({chosenLocation(c.field, 0)}));
      request.byAddress = true;
      const ImageRead read = readSrecImage("f.srec", disk, request);
      EXPECT_EQ(read.version.versionText(), "1.2.3.4") << std::hex << c.field;
    }
  }
}

}  // namespace

namespace {

// Read by address, the deciding ELF section is the one that holds the
// field's first byte, whichever comes first in the table.
TEST(AddressFieldsTest, NamesTheElfSectionOfTheFieldsFirstByte) {
  for (const bool headFirst : {true, false}) {
    ElfBuilder elf(false, false);
    size_t head = 0;
    if (headFirst) head = elf.addSection(".head", 0x82000, {3, 4});
    elf.addSection(".tail", 0x82002, {1, 2});
    if (!headFirst) head = elf.addSection(".head", 0x82000, {3, 4});
    MemoryDisk disk;
    disk.addFile("f.elf", elf.build());
    ReadRequest request(Detail::kExplained, chosen({chosenLocation(0x82000, 0)}));
    request.byAddress = true;
    const ImageRead read = readElfImage("f.elf", disk, request);
    ASSERT_EQ(read.result, ReadResult::kVersion);
    EXPECT_EQ(read.version.versionText(), "1.2.3.4");
    EXPECT_EQ(read.section, ".head") << headFirst;
    EXPECT_EQ(read.position->value, elf.section(head).offset) << headFirst;
  }
}

}  // namespace
