// Runs the built fwver on the version records of the projects that firmware
// teams build on, made here from their published layouts: an MCUboot image
// header and an ESP-IDF application descriptor (esp_app_desc_t), each
// placed in every format (.srec and .hex by srec_cat, .sbin by the image
// builder, .elf by the ELF builder), and on records longer than an
// S-record line. Compares the exact bytes of standard output and error and
// the exit code. FWVER_EXE names the program; a Windows build runs under
// wine, with "\r\n" line ends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/elf_builder.h"
#include "testing/image_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"
#include "testing/scratch_dir.h"

namespace {

// `value`'s `bytes` low bytes, least significant first.
Bytes littleEndian(uint64_t value, size_t bytes) {
  Bytes out;
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

// `text` in a field of `size` bytes, NUL-padded (not NUL-ended when it
// fills the field).
Bytes field(const std::string& text, size_t size) {
  Bytes out(text.begin(), text.end());
  out.resize(size, 0);
  return out;
}

// An MCUboot image header of 32 bytes and 32 bytes of image after it: the
// magic 0x96F3B83D, the load address, the header's size, the protected TLV
// size, the image's size and its flags, then at offset 20 the version as
// u8 major, u8 minor, u16 revision and u32 build, little-endian.
Bytes mcubootImage(uint8_t major, uint8_t minor, uint16_t revision, uint32_t build) {
  Bytes header = littleEndian(0x96F3B83D, 4);
  header = concat(header, littleEndian(0, 4));      // ih_load_addr
  header = concat(header, littleEndian(32, 2));     // ih_hdr_size
  header = concat(header, littleEndian(0, 2));      // ih_protect_tlv_size
  header = concat(header, littleEndian(32, 4));     // ih_img_size
  header = concat(header, littleEndian(0, 4));      // ih_flags
  header = concat(header, {major, minor});
  header = concat(header, littleEndian(revision, 2));
  header = concat(header, littleEndian(build, 4));
  header = concat(header, littleEndian(0, 4));      // padding
  return concat(header, filled(32, 0xA5));
}

// The SHA-256 that the descriptors below carry: 32 bytes 0x8d, 0x24, ...
Bytes buildHash() {
  Bytes hash;
  for (int i = 0; i < 32; ++i) hash.push_back(static_cast<uint8_t>(0x8d + 0x97 * i));
  return hash;
}

// An ESP-IDF application descriptor (256 bytes): the magic word 0xABCD5432,
// secure_version, reserv1[2], then version[32] at offset 16, project_name,
// time, date, idf_ver, and app_elf_sha256[32] at offset 144.
Bytes appDescriptor(const std::string& version) {
  Bytes desc = littleEndian(0xABCD5432, 4);
  desc = concat(desc, filled(12, 0));  // secure_version, reserv1[2]
  desc = concat(desc, field(version, 32));
  desc = concat(desc, field("hello_world", 32));
  desc = concat(desc, field("12:00:00", 16));
  desc = concat(desc, field("Jan  1 2026", 16));
  desc = concat(desc, field("v5.1", 32));
  desc = concat(desc, buildHash());
  desc.resize(256, 0);
  return desc;
}

// The hex of buildHash(), as hex:32 writes it.
std::string buildHashText() {
  std::string text;
  for (uint8_t byte : buildHash()) {
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 0xF];
  }
  return text;
}

constexpr uint32_t kSlot = 0x10000;        // an MCUboot slot
constexpr uint32_t kAppDesc = 0x3F400020;  // the descriptor, as ESP32's DROM holds it
const char kEspVersion[] = "v5.1-dev-1702-g8d24aa1760-dirty";

// Bytes placed at an address in every format: NAME.srec and NAME.hex by
// srec_cat (lines of the data bytes given), NAME.sbin as one record and
// NAME.elf in a section of their own.
struct Image {
  std::string name;
  uint32_t address;
  Bytes bytes;
  std::string section;
  int srecLineBytes = 32;
  int hexLineBytes = 32;
};

// The ELF file of `image`: code at 0x80000, then its section, each loaded
// where it stands.
ElfBuilder elfOf(const Image& image) {
  ElfBuilder elf(false, false);
  elf.loadSection(elf.addSection(".text", 0x80000, filled(8, 0xAA)), 0x80000);
  elf.loadSection(elf.addSection(image.section, image.address, image.bytes), image.address);
  return elf;
}

// Where the bytes of `image` stand in its ELF file.
std::string elfOffset(const Image& image) { return std::to_string(elfOf(image).section(2).offset); }

const Image kMcuboot{"m", kSlot, mcubootImage(1, 2, 3, 4), ".text.hdr"};
const Image kApp{"app", kAppDesc, appDescriptor(kEspVersion), ".flash.appdesc", 64, 64};
const Image kApp32{"app32", kAppDesc, appDescriptor(kEspVersion), ".flash.appdesc"};
const Image kWhole{"whole", kAppDesc, appDescriptor(std::string(kEspVersion) + "!"),
                   ".flash.appdesc", 64, 64};
const Image kBell{"bell", kAppDesc, appDescriptor("v5.1\a-dev"), ".flash.appdesc", 64, 64};
// 255 bytes with the version 1.2.3.4 at offset 248: one Intel HEX record,
// one S2 line of 251 bytes and one more.
const Image kBig{"big", 0x20000, concat(concat(filled(248, 0x11), {3, 4, 1, 2}), filled(3, 0x22)),
                 ".rodata", 251, 255};
const Image kMcuboot110{"m110", kSlot, mcubootImage(1, 10, 0, 7), ".text.hdr"};
const Image kNoNumber{"nonum", kAppDesc, appDescriptor("dev-build"), ".flash.appdesc", 64, 64};
const Image kFar{"far", 0x20000, concat(filled(60000, 0x33), {4, 3, 2, 1}), ".rodata"};

struct LayoutCase {
  const char* name;
  std::vector<Image> images;
  std::vector<std::string> args;
  std::string out;  // with "\n" line ends
  std::string err;
  int exitCode;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// `args`, then each format of `image`.
std::vector<std::string> inEveryFormat(std::vector<std::string> args, const Image& image) {
  for (const char* extension : {".srec", ".hex", ".sbin", ".elf"}) {
    args.push_back(image.name + extension);
  }
  return args;
}

// The report line of every format of `image`, each with `version`.
std::string reportOfEveryFormat(const Image& image, const std::string& version) {
  std::string report = "\n";
  for (const char* extension : {".srec", ".hex", ".sbin", ".elf"}) {
    report += "Version: " + version + " - " + image.name + extension + "\n";
  }
  return report;
}

// -v's note of every format of `image` with another version than `expected`.
std::string mismatchOfEveryFormat(const Image& image, const std::string& version,
                                  const std::string& expected) {
  std::string notes;
  for (const char* extension : {".srec", ".hex", ".sbin", ".elf"}) {
    notes += image.name + extension + ": version " + version + ", expected " + expected + "\n";
  }
  return notes;
}

const std::string kMcubootFields =
    "\"outcome\":\"version\",\"version\":\"1.2.3+4\",\"numbers\":[1,2,3,4],"
    "\"layout\":\"mcuboot\",\"address\":\"0x10000\",";
const std::string kMcubootReport = reportOfEveryFormat(kMcuboot, "1.2.3+4");
const std::string kMcubootNote = "fwver: version locations: 0x10000+20:mcuboot\n";
const std::string kStringNote = "fwver: version locations: 0x3F400020+16:str:32\n";
const std::string kNamedStringNote = "fwver: version locations: app=0x3F400020+16:str:32\n";
const std::string kBellTail =
    " holds the byte 0x07 at data byte 20 (0x3F400034), in the version string of str:32 at "
    "data bytes 16-47: only printable ASCII may come before its first NUL\n";

std::vector<LayoutCase> layoutCases() {
  const std::string whole = std::string(kEspVersion) + "!";  // 32 characters, no NUL
  return {
      // An MCUboot header with 1.2.3+4 at the slot's start, as imgtool writes it.
      {"McubootJson", {kMcuboot},
       inEveryFormat({"--json", "--location", "0x10000+20:mcuboot"}, kMcuboot),
       "{\"name\":\"m.srec\",\"kind\":\"srec\"," + kMcubootFields + "\"line\":2}\n"
       "{\"name\":\"m.hex\",\"kind\":\"ihex\"," + kMcubootFields + "\"line\":2}\n"
       "{\"name\":\"m.sbin\",\"kind\":\"sbin\"," + kMcubootFields + "\"offset\":2}\n"
       "{\"name\":\"m.elf\",\"kind\":\"elf\"," + kMcubootFields + "\"offset\":" +
           elfOffset(kMcuboot) + ",\"section\":\".text.hdr\"}\n",
       "", 0},
      {"McubootVerbose", {kMcuboot},
       inEveryFormat({"-v", "--location", "0x10000+20:mcuboot"}, kMcuboot),
       kMcubootReport, kMcubootNote, 0},
      {"McubootExpectTag", {kMcuboot},
       inEveryFormat({"--expect", "v1.2.3+4", "--location", "0x10000+20:mcuboot"}, kMcuboot),
       kMcubootReport, "", 0},
      {"McubootExpectStart", {kMcuboot},
       inEveryFormat({"--location", "0x10000+20:mcuboot", "--expect", "v1.2.*"}, kMcuboot),
       kMcubootReport, "", 0},
      {"McubootExpectAnother", {kMcuboot},
       inEveryFormat({"--expect", "1.3.*", "-v", "--location", "0x10000+20:mcuboot"}, kMcuboot),
       kMcubootReport, kMcubootNote + mismatchOfEveryFormat(kMcuboot, "1.2.3+4", "1.3.*"), 1},
      {"McubootExpectJson", {kMcuboot},
       {"--json", "--expect", "v1.2.*", "--location", "65536+20:mcuboot", "m.sbin"},
       "{\"name\":\"m.sbin\",\"kind\":\"sbin\"," + kMcubootFields +
           "\"offset\":2,\"expected\":\"v1.2.*\",\"matches\":true}\n",
       "", 0},
      // Without a layout, the location reads as before: b2.b3.b0.b1.
      {"McubootWithoutLayout", {kMcuboot}, {"--location", "0x10000+20", "m.hex"},
       "\nVersion: 3.0.1.2 - m.hex\n", "", 0},
      {"McubootExpectFourNumbers", {kMcuboot},
       {"--expect", "1.2.3.4", "--location", "0x10000+20:mcuboot", "m.sbin"}, "",
       "fwver: invalid version '1.2.3.4' for --expect: MAJOR.MINOR.REVISION+BUILD, as 1.2.3+4 "
       "(fwver --help lists the options)\n",
       2},
      // The version string of an ESP-IDF descriptor, and its build hash.
      {"EspIdfString", {kApp}, inEveryFormat({"--location", "0x3F400020+16:str:32"}, kApp),
       reportOfEveryFormat(kApp, kEspVersion), "", 0},
      {"EspIdfHash", {kApp}, {"--json", "--location", "0x3F400020+144:hex:32", "app.elf"},
       "{\"name\":\"app.elf\",\"kind\":\"elf\",\"outcome\":\"version\",\"version\":\"" +
           buildHashText() + "\",\"layout\":\"hex:32\",\"address\":\"0x3F400020\",\"offset\":" +
           elfOffset(kApp) + ",\"section\":\".flash.appdesc\"}\n",
       "", 0},
      {"EspIdfExpectTag", {kApp},
       {"--expect", "5.1-dev-1702-g8d24aa1760-dirty", "--location", "0x3F400020+16:str:32",
        "app.hex"},
       "\nVersion: " + std::string(kEspVersion) + " - app.hex\n", "", 0},
      {"EspIdfExpectStart", {kApp},
       {"--expect", "v5.1-dev*", "--location", "0x3F400020+16:str:32", "app.hex"},
       "\nVersion: " + std::string(kEspVersion) + " - app.hex\n", "", 0},
      {"EspIdfExpectAnother", {kApp},
       {"--expect", "v5.1-dev", "-v", "--location", "0x3F400020+16:str:32", "app.hex"},
       "\nVersion: " + std::string(kEspVersion) + " - app.hex\n",
       kStringNote + "app.hex: version " + kEspVersion + ", expected v5.1-dev\n", 1},
      // Comparisons: numbers as numbers, an MCUboot build only when written,
      // a pre-release before its release.
      {"CompareAtLeast", {kMcuboot110},
       inEveryFormat({"--expect", ">=1.4", "--location", "0x10000+20:mcuboot"}, kMcuboot110),
       reportOfEveryFormat(kMcuboot110, "1.10.0+7"), "", 0},
      {"CompareAtLeastFails", {kBig},
       {"--expect", ">=1.4", "-v", "--location", "0x20000+248", "big.hex"},
       "\nVersion: 1.2.3.4 - big.hex\n",
       "fwver: version locations: 0x20000+248\nbig.hex: version 1.2.3.4, expected >=1.4\n", 1},
      {"CompareJson", {kBig},
       {"--json", "--expect", ">=1.4", "--location", "0x20000+248", "big.hex"},
       "{\"name\":\"big.hex\",\"kind\":\"ihex\",\"outcome\":\"version\",\"version\":"
       "\"1.2.3.4\",\"numbers\":[1,2,3,4],\"address\":\"0x20000\",\"line\":2,"
       "\"expected\":\">=1.4\",\"matches\":false}\n",
       "", 1},
      {"CompareMcubootAnyBuild", {kMcuboot110},
       {"--expect", "=1.10", "--location", "0x10000+20:mcuboot", "m110.sbin"},
       "\nVersion: 1.10.0+7 - m110.sbin\n", "", 0},
      {"CompareMcubootBuild", {kMcuboot110},
       {"--expect", ">=1.10.0+8", "-v", "--location", "0x10000+20:mcuboot", "m110.elf"},
       "\nVersion: 1.10.0+7 - m110.elf\n",
       kMcubootNote + "m110.elf: version 1.10.0+7, expected >=1.10.0+8\n", 1},
      {"McubootExpectWithoutBuild", {kMcuboot110},
       inEveryFormat({"--expect", "1.10.0", "--location", "0x10000+20:mcuboot"}, kMcuboot110),
       reportOfEveryFormat(kMcuboot110, "1.10.0+7"), "", 0},
      // Text compares at named locations; elsewhere a value with a sign is
      // the literal text it always was.
      {"CompareStringPreRelease", {kApp},
       {"--expect", "<5.1", "--location", "app=0x3F400020+16:str:32", "app.hex"},
       "\nVersion: " + std::string(kEspVersion) + " - app.hex [app]\n", "", 0},
      {"CompareStringWithoutNumbers", {kNoNumber},
       {"--expect", ">=0", "-v", "--location", "app=0x3F400020+16:str:32", "nonum.srec"},
       "\nVersion: dev-build - nonum.srec [app]\n",
       kNamedStringNote + "nonum.srec [app]: version dev-build, expected >=0 (no leading "
                          "number to compare)\n",
       1},
      {"StringUnnamedTakesASignLiterally", {kApp},
       {"--expect", "<5.1", "-v", "--location", "0x3F400020+16:str:32", "app.hex"},
       "\nVersion: " + std::string(kEspVersion) + " - app.hex\n",
       kStringNote + "app.hex: version " + kEspVersion + ", expected <5.1\n", 1},
      {"CompareHexRefused", {kApp},
       {"--expect", ">=1.4", "--location", "0x3F400020+144:hex:32", "app.elf"}, "",
       "fwver: invalid comparison '>=1.4' for --expect: a hex:N version has no order to "
       "compare (fwver --help lists the options)\n",
       2},
      // A string of all 32 bytes is read whole, in one dash column with a
      // narrow version.
      {"WholeStringBesideANarrowVersion", {kWhole, kMcuboot},
       {"--location", "0x3F400020+16:str:32", "--location", "0x10000+20:mcuboot",
        "whole.srec", "whole.elf", "m.sbin"},
       "\nVersion: " + whole + " - whole.srec\nVersion: " + whole +
           " - whole.elf\nVersion: 1.2.3+4" + std::string(25, ' ') + " - m.sbin\n",
       "", 0},
      // A control byte before the NUL: no version, and where it is.
      {"ControlByteInTheString", {kBell},
       inEveryFormat({"-v", "--check", "--location", "0x3F400020+16:str:32"}, kBell), "",
       kStringNote + "bell.srec: the record at 0x3F400020 (line 2)" + kBellTail +
           "bell.hex: the record at 0x3F400020 (line 2)" + kBellTail +
           "bell.sbin: the record at 0x3F400020 (offset 2)" + kBellTail +
           "bell.elf: the section .flash.appdesc at 0x3F400020 (offset " + elfOffset(kBell) +
           ")" + kBellTail,
       1},
      {"StringPastALine", {kApp32}, {"-v", "--location", "0x3F400020+16:str:32", "app32.srec"},
       "",
       kStringNote + "app32.srec: the record at 0x3F400020 (line 2) has 32 data bytes; the "
                     "version is read from data bytes 16-47 (0x3F400030-0x3F40004F), so it "
                     "needs 48\n",
       0},
      // Offsets past what an S-record line carries.
      {"IntelHexRecordOf255Bytes", {kBig}, {"--json", "--location", "0x20000+248", "big.hex"},
       "{\"name\":\"big.hex\",\"kind\":\"ihex\",\"outcome\":\"version\",\"version\":"
       "\"1.2.3.4\",\"numbers\":[1,2,3,4],\"address\":\"0x20000\",\"line\":2}\n",
       "", 0},
      {"S2LineOf251Bytes", {kBig}, {"-v", "--location", "0x20000+248", "big.srec"}, "",
       "fwver: version locations: 0x20000+248\n"
       "big.srec: the record at 0x20000 (line 2) has 251 data bytes; the version is read from "
       "data bytes 248-251 (0x200F8-0x200FB), so it needs 252; an S2 line carries at most 251 "
       "data bytes\n",
       0},
      {"BinaryRecordsReachFurther", {kFar},
       {"--location", "0x20000+60000:3210", "far.sbin", "far.elf"},
       "\nVersion: 1.2.3.4 - far.sbin\nVersion: 1.2.3.4 - far.elf\n", "", 0},
      {"OneNumber", {kFar}, {"--json", "--location", "0x20000+60000:u32be", "far.sbin"},
       "{\"name\":\"far.sbin\",\"kind\":\"sbin\",\"outcome\":\"version\",\"version\":"
       "\"67305985\",\"numbers\":[67305985],\"layout\":\"u32be\",\"address\":\"0x20000\","
       "\"offset\":2}\n",
       "", 0},
  };
}

class FwverLayoutsE2ETest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    if (runProcess({"srec_cat", "-VERSion"}, "/").exitCode != 0) {
      GTEST_SKIP() << "srec_cat (srecord) is not installed";
    }
  }

  // Writes `image` in every format.
  void place(const Image& image) {
    dir_.write(image.name + ".bin", std::string(image.bytes.begin(), image.bytes.end()));
    const std::string at = std::to_string(image.address);
    const std::string bin = image.name + ".bin";
    ASSERT_EQ(runProcess({"srec_cat", bin, "-binary", "-offset", at, "-o", image.name + ".srec",
                          "-Output_Block_Size", std::to_string(image.srecLineBytes)},
                         dir_.path())
                  .exitCode,
              0);
    ASSERT_EQ(runProcess({"srec_cat", bin, "-binary", "-offset", at, "-o", image.name + ".hex",
                          "-intel", "-Output_Block_Size", std::to_string(image.hexLineBytes)},
                         dir_.path())
                  .exitCode,
              0);
    dir_.write(image.name + ".sbin", sbinImage({sbinRecord(image.address, image.bytes)}));
    dir_.write(image.name + ".elf", elfOf(image).build());
  }

  ScratchDir dir_;
};

TEST_P(FwverLayoutsE2ETest, WritesExactlyTheReport) {
  const LayoutCase& c = GetParam();
  for (const Image& image : c.images) place(image);
  const ProcessResult result = runProgramUnderTest(c.args, dir_.path());
  EXPECT_EQ(result.out, withPlatformLineEnds(c.out));
  EXPECT_EQ(result.err, withPlatformLineEnds(c.err));
  EXPECT_EQ(result.exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, FwverLayoutsE2ETest, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
