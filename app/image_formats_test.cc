// The dispatch table: which format a name, a kind or standard input's
// first bytes select.
#include "app/image_formats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The kind of `format`, or "none".
std::string kindOf(const ImageFormat* format) { return format ? format->kind : "none"; }

TEST(ImageFormatsTest, NamesSelectTheirFormatInAnyLetterCase) {
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {
      {"a.srec", "srec"}, {"a.S19", "srec"}, {"a.s28", "srec"}, {"a.s37", "srec"},
      {"app.mot", "srec"}, {"app.SX", "srec"}, {"a.sbin", "sbin"}, {"a.hex", "ihex"},
      {"a.ihex", "ihex"}, {"a.ihx", "ihex"}, {"fpga.MCS", "ihex"}, {"msp.a43", "ihex"},
      {"a.elf", "elf"}, {"a.axf", "elf"}, {"app.out", "elf"}, {"raw.bin", "bin"},
      {"a.s", "none"}, {"a.s1", "none"}, {"a.mo", "none"}, {"out", "none"}, {"a.out.txt", "none"},
      {"a.srec.", "none"}, {".s19", "srec"},
  };
  for (const auto& c : cases) EXPECT_EQ(kindOf(formatForName(c.name)), c.kind) << c.name;
}

TEST(ImageFormatsTest, KindsAreExact) {
  for (const char* kind : {"srec", "sbin", "ihex", "elf", "bin"}) {
    EXPECT_EQ(kindOf(formatOfKind(kind)), kind);
  }
  for (const char* wrong : {"SREC", "hex", ".elf", "", "srec "}) {
    EXPECT_EQ(formatOfKind(wrong), nullptr) << wrong;
  }
}

TEST(ImageFormatsTest, FirstBytesTellTheTextFormatsAndElf) {
  const struct {
    std::string head;
    const char* kind;
  } cases[] = {
      {"S00600004844521B\n", "srec"},
      {"S", "srec"},
      {":020000040008F2\n", "ihex"},
      {std::string("\x7F" "ELF\x01\x01\x01\0", 8), "elf"},
      {"\x7F" "EL", "none"},  // too short for the magic
      {"s0060000", "none"},   // records start with a capital S
      {" S0060000", "none"},
      {std::string("\0S", 2), "none"},
      {"", "none"},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.head.data());
    EXPECT_EQ(kindOf(formatForHead(bytes, c.head.size())), c.kind) << c.head;
  }
}

TEST(ImageFormatsTest, ReasonsListTheTable) {
  EXPECT_EQ(kindList(), "srec, sbin, ihex, elf, bin, uf2, dfuse and ti-txt");
  EXPECT_EQ(standardInputTypeReason(false),
            "unknown file type: the first bytes of standard input tell no format (srec, ihex, "
            "elf, uf2 or dfuse); name its format with --type srec, sbin, ihex, elf, bin, uf2, "
            "dfuse or ti-txt");
  EXPECT_EQ(standardInputTypeReason(true),
            "unknown file type: standard input is empty; name its format with --type srec, "
            "sbin, ihex, elf, bin, uf2, dfuse or ti-txt");
}

}  // namespace
