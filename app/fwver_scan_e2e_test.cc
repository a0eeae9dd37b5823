// Runs the built fwver with --scan and --digest on one merged memory
// image, written in each of the six formats: an ESP-IDF bootloader at 0x0, imgtool's signed
// MCUboot image at 0x10000, esptool's application image at 0x30000 and a
// block of Zephyr binary descriptors at 0x40000 (.srec and .hex by
// srec_cat, .elf by objcopy, .uf2 and .dfu by the container builder).
// Compares the exact bytes of standard output and error and the exit code.
// FWVER_EXE names the program; a Windows build runs under wine, with
// "\r\n" line ends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/container_builder.h"
#include "testing/header_builder.h"
#include "testing/image_builder.h"
#include "testing/process.h"
#include "testing/program_under_test.h"
#include "testing/run_cases.h"
#include "testing/scratch_dir.h"
#include "testing/source_file.h"

namespace {

// Copies by the string's length, not up to a terminator, so the zero bytes of a binary test file
// reach the image too.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The merged memory from 0x0, 0xFF between the images.
Bytes mergedMemory() {
  // The first three images land inside these 0x40000 bytes, and the Zephyr block starts exactly at
  // their end and makes the vector grow. The merged file therefore ends with the last byte of that
  // block.
  Bytes memory(0x40000, 0xFF);
  // Later calls overwrite what earlier ones placed without notice, so the offsets must leave each
  // image enough room. The vector has to grow before the copy, which would otherwise write past
  // its end.
  const auto place = [&memory](size_t at, const Bytes& bytes) {
    if (memory.size() < at + bytes.size()) memory.resize(at + bytes.size(), 0xFF);
    std::copy(bytes.begin(), bytes.end(), memory.begin() + at);
  };
  // Only the version is set here. The remaining fields keep the defaults of EspBootValues, and the
  // JsonOfAHeader case spells some of them out (idf_version v5.3.1, secure_version 2), so a
  // changed default breaks that case.
  EspBootValues boot;
  boot.version = 3;
  place(0x0, espBootImage(boot));
  // The location cases read this image's version at 0x10000+20, which is the 0x10014 that other
  // cases write in full.
  place(0x10000, bytesOf(sourceFile("image/headers/testdata/app-ec256.bin")));
  // The header is reported at 0x30020, not 0x30000, because the descriptor lies 0x20 bytes into
  // the image. The bootloader placed at 0x0 is likewise reported at 0x20.
  place(0x30000, bytesOf(sourceFile("image/headers/testdata/esp-app.bin")));
  // The 0x800 string is the version the report prints; in JSON the number under 0x801 appears as
  // app_version_major and the string under 0x900 as kernel_version_string.
  place(0x40000, zephyrBlock({zephyrString(0x800, "2.7.1"), zephyrUint(0x801, 2),
                              zephyrString(0x900, "3.6.0")}));
  return memory;
}

// A few MiB of random bytes, with each kind's magic planted, aligned, in
// many places: data that holds a magic, not a header.
Bytes plantedNoise() {
  // With a fixed seed mt19937 yields the same sequence on every platform, so a failure can be
  // repeated with the same bytes.
  std::mt19937 random(7);
  Bytes noise(3 << 20);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  const Bytes magics[] = {{0x3D, 0xB8, 0xF3, 0x96}, {0x32, 0x54, 0xCD, 0xAB},
                          {0x46, 0x60, 0xA4, 0x7E, 0x5A, 0x3E, 0x86, 0xB9}, {0xE9}};
  // Steps run from 4096 to 4348 bytes in multiples of 4, so each position stays 4-byte aligned
  // while its offset within a 4096-byte page varies. The 64 bytes kept free before the end leave
  // room for the longest magic and for the extra byte at 0x20.
  for (size_t at = 0; at + 64 < noise.size(); at += 4096 + 4 * (random() % 64)) {
    // The page number picks the magic: position 0 gets the first, one at 4200 the second (4200 /
    // 4096 = 1), one at 8400 the third. As steps are a little longer than a page, a page, and with
    // it a turn, is skipped now and then.
    const Bytes& magic = magics[(at / 4096) % 4];
    std::copy(magic.begin(), magic.end(), noise.begin() + at);
    // A lone byte is a weak lure, so this kind gets a second matching byte at the distance where a
    // real bootloader's descriptor begins. The bytes around both stay random.
    if (magic.size() == 1) noise[at + 0x20] = 0x50;  // a bootloader descriptor's magic byte
  }
  return noise;
}

// The expected report for the whole image, in address order. Versions are padded to the 31
// characters of the longest one, so a longer version in any image shifts the dash on all four
// lines. The "%s" is no printf format; mergedLines replaces it.
const char kMerged[] =
    "Version: 3                               - merged%s [esp-boot@0x20]\n"
    "Version: 1.4.2+7                         - merged%s [mcuboot@0x10000]\n"
    "Version: v5.1-dev-1702-g8d24aa1760-dirty - merged%s [esp-app@0x30020]\n"
    "Version: 2.7.1                           - merged%s [zephyr@0x40000]\n";

// kMerged for the file of `extension`.
std::string mergedLines(const std::string& extension) {
  std::string lines = kMerged;
  // Each search starts again at the front and the loop ends once no "%s" is left, so `extension`
  // must not contain "%s" itself.
  for (size_t at; (at = lines.find("%s")) != std::string::npos;) lines.replace(at, 2, extension);
  return lines;
}

// The app_elf_sha256 of esptool's application image: 32 bytes 0x5A.
std::string appElfSha256() {
  std::string hex;
  for (int i = 0; i < 32; ++i) hex += "5a";
  return hex;
}
const std::string kAppElfSha256 = appElfSha256();

// GoogleTest builds a new fixture object for each test, so every test has its own dir_ and can
// reuse names such as "merged" without meeting another test's files.
class ScanE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running. Only srec_cat is probed; objcopy is
    // first checked by its exit code where it is used.
    if (runProcess({"srec_cat", "-VERSion"}, "/").exitCode != 0) {
      GTEST_SKIP() << "srec_cat (srecord) is not installed";
    }
  }

  // Writes `memory` from 0x0 as NAME.bin, .srec, .hex, .elf, .uf2 and .dfu.
  void writeEveryFormat(const std::string& name, const Bytes& memory) {
    const std::string bin = name + ".bin";
    dir_.write(bin, std::string(memory.begin(), memory.end()));
    // The tools run inside dir_ and read the .bin written above, so that write must come first.
    // The block size of 32 is part of what the tests expect: the JSON digest case names a record
    // that spans 0x10000-0x1001F and the line it stands on.
    const std::vector<std::vector<std::string>> tools = {
        {"srec_cat", bin, "-binary", "-o", name + ".srec", "-Output_Block_Size", "32"},
        {"srec_cat", bin, "-binary", "-o", name + ".hex", "-intel", "-Output_Block_Size", "32"},
        {"objcopy", "-I", "binary", "-O", "elf32-little", bin, name + ".elf"},
    };
    // ASSERT_EQ leaves only this helper, not the calling test: after a failed tool the .uf2 and
    // .dfu are not written and the test carries on to its own checks.
    for (const auto& tool : tools) ASSERT_EQ(runProcess(tool, dir_.path()).exitCode, 0);
    dir_.write(name + ".uf2", uf2Image(uf2BlocksOf(0, memory, kRp2040Family)));
    dir_.write(name + ".dfu", dfuseImage({{0, "Internal Flash", {{0x0, memory}}}}));
  }

  ScratchDir dir_;
};

// Must match the files that writeEveryFormat produces: a format added there is tested only once
// its extension stands here too.
const char* const kFormats[] = {".bin", ".srec", ".hex", ".elf", ".uf2", ".dfu"};

// The expected text differs between formats in the file extension alone, so a reader that shifts
// addresses or drops bytes shows up as a changed line.
TEST_F(ScanE2ETest, FindsEveryHeaderInEveryFormat) {
  writeEveryFormat("merged", mergedMemory());
  for (const char* extension : kFormats) {
    SCOPED_TRACE(extension);
    const ProcessResult result =
        runProgramUnderTest({"--scan", "--check", std::string("merged") + extension}, dir_.path());
    EXPECT_EQ(result.out, withPlatformLineEnds("\n" + mergedLines(extension)));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
  }
}

// With nothing found, standard output stays wholly empty, without even the blank line that opens a
// report. The reason reaches standard error because of -v, and --check turns the missing version
// into exit code 1.
TEST_F(ScanE2ETest, MagicsInRandomDataAreNoHeaders) {
  writeEveryFormat("noise", plantedNoise());
  for (const char* extension : kFormats) {
    SCOPED_TRACE(extension);
    const std::string file = std::string("noise") + extension;
    const ProcessResult result = runProgramUnderTest({"--scan", "--check", "-v", file},
                                                     dir_.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, withPlatformLineEnds(file + ": --scan found no header of a known "
                                               "kind (mcuboot, esp-app, esp-boot or zephyr)\n"));
    EXPECT_EQ(result.exitCode, 1);
  }
}

// What a run of --scan on merged.hex writes, by the options beside it.
TEST_F(ScanE2ETest, ReportsExpectsAndJson) {
  writeEveryFormat("merged", mergedMemory());
  // Bytes that hold no header in a format that has no complaint of its own, unlike the empty, junk
  // and flipped files below, whose notes end in a further reason.
  dir_.write("none.bin", std::string(64, '\x11'));
  dir_.write("empty.bin", "");
  dir_.write("junk.elf", "no ELF file at all");
  const std::string dfu = dfuseImage({{0, "Internal Flash", {{0x0, mergedMemory()}}}});
  // Replaces the byte at index 1000 and keeps the length, so the suffix stays in place and just
  // the CRC disagrees. The WhyNoHeader case pins both CRC values, so any change to mergedMemory or
  // to the DFU builder's output changes them.
  dir_.write("flipped.dfu", dfu.substr(0, 1000) + "\x01" + dfu.substr(1001));
  // Ends the message of each refused command line; those cases expect no report and exit code 2.
  const std::string kUsage = " (fwver --help lists the options)\n";
  // In --expect the first '=' ends the name, so "mcuboot=>=1.4" asks for >=1.4. An expected 1.4.2
  // accepts 1.4.2+7, and v5.1-dev-1702 counts as below 5.1. JsonOfAHeader exits with 1 because of
  // none.bin, although merged.dfu matches. A named mcuboot location replaces the scan's line for
  // that header, but a u32le one at 0x30020 does not: it prints 2882360370, which is 0xABCD5432,
  // from the bytes 32 54 CD AB.
  expectRunCases({
      {"ExpectByKindAndName",
       {"--scan", "--expect", "mcuboot=>=1.4", "--expect", "esp-app@0x30020=<5.1", "--expect",
        "zephyr=2.7.1", "--expect", "esp-boot=3", "merged.hex"},
       "\n" + mergedLines(".hex"), "", 0},
      {"ExpectOneDiffers",
       {"--scan", "-v", "--expect", "mcuboot=>=1.5", "merged.hex"}, "\n" + mergedLines(".hex"),
       "merged.hex [mcuboot@0x10000]: version 1.4.2+7, expected >=1.5\n", 1},
      {"NamedLocationKeepsItsName",
       {"--scan", "--location", "app=0x10000+20:mcuboot", "merged.bin"},
       "\nVersion: 1.4.2+7                         - merged.bin [app]\n"
       "Version: 3                               - merged.bin [esp-boot@0x20]\n"
       "Version: v5.1-dev-1702-g8d24aa1760-dirty - merged.bin [esp-app@0x30020]\n"
       "Version: 2.7.1                           - merged.bin [zephyr@0x40000]\n",
       "", 0},
      {"JsonOfAHeader",
       {"--scan", "--json", "--expect", "mcuboot=1.4.2", "none.bin", "merged.dfu"},
       "{\"name\":\"none.bin\",\"kind\":\"bin\",\"outcome\":\"no_version\",\"components\":["
       "{\"name\":\"mcuboot\",\"kind\":\"mcuboot\",\"outcome\":\"no_version\",\"reason\":"
       "\"--expect asks mcuboot for a version, but --scan found no such header\","
       "\"reason_code\":\"no_header\"}],\"reason\":\"--scan found no header of a known kind "
       "(mcuboot, esp-app, esp-boot or zephyr)\",\"reason_code\":\"no_header\"}\n"
       "{\"name\":\"merged.dfu\",\"kind\":\"dfuse\",\"outcome\":\"version\",\"components\":["
       "{\"name\":\"esp-boot@0x20\",\"kind\":\"esp-boot\",\"address\":\"0x20\",\"outcome\":"
       "\"version\",\"version\":\"3\",\"numbers\":[3],\"idf_version\":\"v5.3.1\",\"date_time\":"
       "\"Jan  2 2025 12:34:56\",\"secure_version\":2},"
       "{\"name\":\"mcuboot@0x10000\",\"kind\":\"mcuboot\",\"address\":\"0x10000\",\"outcome\":"
       "\"version\",\"version\":\"1.4.2+7\",\"numbers\":[1,4,2,7],\"load_addr\":0,"
       "\"header_size\":512,\"image_size\":20000,\"flags\":0,\"security_counter\":9,"
       "\"expected\":\"1.4.2\",\"matches\":true},"
       "{\"name\":\"esp-app@0x30020\",\"kind\":\"esp-app\",\"address\":\"0x30020\",\"outcome\":"
       "\"version\",\"version\":\"v5.1-dev-1702-g8d24aa1760-dirty\",\"project_name\":"
       "\"layouts-proj\",\"time\":\"14:00:00\",\"date\":\"Jan  4 2027\",\"idf_version\":"
       "\"v5.1.2\",\"secure_version\":7,\"app_elf_sha256\":\"" + kAppElfSha256 + "\"},"
       "{\"name\":\"zephyr@0x40000\",\"kind\":\"zephyr\",\"address\":\"0x40000\",\"outcome\":"
       "\"version\",\"version\":\"2.7.1\",\"app_version_major\":2,\"kernel_version_string\":"
       "\"3.6.0\"}]}\n",
       "", 1},
      // A header read at a named location takes --expect's value for it.
      {"ExpectOfAHeaderAtANamedLocation",
       {"--scan", "-v", "--location", "app=0x10014:mcuboot", "--expect", "mcuboot=9.9.9",
        "merged.bin"},
       "\nVersion: 1.4.2+7                         - merged.bin [app]\n"
       "Version: 3                               - merged.bin [esp-boot@0x20]\n"
       "Version: v5.1-dev-1702-g8d24aa1760-dirty - merged.bin [esp-app@0x30020]\n"
       "Version: 2.7.1                           - merged.bin [zephyr@0x40000]\n",
       "fwver: version locations: app=0x10014:mcuboot\n"
       "merged.bin [app]: version 1.4.2+7, expected 9.9.9\n",
       1},
      // A location that reads other bytes at a header's address hides it not.
      {"ALocationOfAnotherField",
       {"--scan", "--location", "word=0x30020:u32le", "merged.bin"},
       "\nVersion: 2882360370                      - merged.bin [word]\n"
       "Version: 3                               - merged.bin [esp-boot@0x20]\n"
       "Version: 1.4.2+7                         - merged.bin [mcuboot@0x10000]\n"
       "Version: v5.1-dev-1702-g8d24aa1760-dirty - merged.bin [esp-app@0x30020]\n"
       "Version: 2.7.1                           - merged.bin [zephyr@0x40000]\n",
       "", 0},
      {"AHeaderExpectedAndNotFound",
       {"--scan", "-v", "--expect", "mcuboot@0x20000=1.4.2", "merged.bin"},
       "\n" + mergedLines(".bin"),
       "merged.bin [mcuboot@0x20000]: --expect asks mcuboot@0x20000 for a version, but --scan "
       "found no such header\n",
       1},
      {"ALocationNamedAsAKindRefused",
       {"--scan", "--location", "mcuboot=0x10000+20:mcuboot", "merged.bin"}, "",
       "fwver: --location mcuboot: beside --scan, mcuboot names a kind of header; name the "
       "location otherwise" + kUsage,
       2},
      // A file without headers: the format's own reason where it has one.
      {"WhyNoHeader", {"--scan", "-v", "--check", "empty.bin", "junk.elf", "flipped.dfu"}, "",
       "empty.bin: --scan found no header of a known kind (mcuboot, esp-app, esp-boot or "
       "zephyr): the file is empty\n"
       "junk.elf: --scan found no header of a known kind (mcuboot, esp-app, esp-boot or "
       "zephyr): not an ELF file\n"
       "flipped.dfu: --scan found no header of a known kind (mcuboot, esp-app, esp-boot or "
       "zephyr): the DFU suffix's CRC is 0x014DAE83, but the file's bytes give 0x9372896B\n",
       1},
      {"UnnamedLocationRefused", {"--scan", "--location", "0x10000+20:mcuboot", "merged.bin"},
       "",
       "fwver: --scan reads no unnamed --location: name each one, as --location "
       "app=0x10000+20:mcuboot" + kUsage,
       2},
      {"HeaderExpectRefused", {"--scan", "--expect", "mcuboot=1.2.3.4", "merged.bin"}, "",
       "fwver: invalid version '1.2.3.4' for --expect mcuboot: MAJOR.MINOR.REVISION+BUILD, "
       "as 1.2.3+4" + kUsage,
       2},
  }, dir_.path());
}

// The SHA-256 of `file` in `directory`, as sha256sum writes it.
std::string sha256sumOf(const std::string& file, const std::string& directory) {
  const ProcessResult result = runProcess({"sha256sum", file}, directory);
  // The hash is the first 64 characters of the line, before the file name. If the tool writes
  // nothing, the result is an empty string and no exception, which the caller can tell by its
  // size.
  return result.out.substr(0, 64);
}

TEST_F(ScanE2ETest, DigestIsOneForEveryFormatOfOneBuild) {
  writeEveryFormat("merged", mergedMemory());
  // The .bin is the memory itself from 0x0 with its gaps already filled, so a plain hash of that
  // file, made by an independent tool, is what the other formats must reproduce.
  const std::string digest = sha256sumOf("merged.bin", dir_.path());
  ASSERT_EQ(digest.size(), 64u);
  for (const char* extension : kFormats) {
    SCOPED_TRACE(extension);
    const std::string file = std::string("merged") + extension;
    const ProcessResult result = runProgramUnderTest({"--digest", file}, dir_.path());
    EXPECT_EQ(result.out, withPlatformLineEnds("\nDigest: sha256:" + digest + " - " + file + "\n"));
    EXPECT_EQ(result.exitCode, 0);
  }
  // Beside the scan's lines, and in JSON.
  const std::string scan = mergedLines(".uf2");
  expectRunCases({{"AfterTheVersions", {"--scan", "--digest", "merged.uf2"},
                   "\n" + scan + "Digest: sha256:" + digest + " - merged.uf2\n", "", 0},
                  // A file without a version has its digest too.
                  {"Json", {"--digest", "--json", "--location", "0x10014:mcuboot", "merged.hex"},
                   "{\"name\":\"merged.hex\",\"kind\":\"ihex\",\"outcome\":\"no_version\","
                   "\"reason\":\"the record at line 2051 spans 0x10000-0x1001F and covers "
                   "0x10014, but a version record must start there\",\"reason_code\":"
                   "\"covering_record\",\"sha256\":\"" + digest + "\"}\n",
                   "", 0}},
                 dir_.path());
}

// Holes between records are hashed as 0xFF, as objcopy --gap-fill 0xff
// lays them out; an ELF file that objcopy makes of the .hex has the digest
// of the .hex.
TEST_F(ScanE2ETest, DigestFillsHolesAsObjcopyDoes) {
  // The 100 bytes fill 0x1000-0x1063 and the 300 bytes 0x3003-0x312E, which leaves a hole of 8095
  // bytes that ends at an odd address.
  dir_.write("a.bin", std::string(100, '\x11'));
  dir_.write("b.bin", std::string(300, '\x22'));
  // Order matters: the first command makes gap.hex and the other three read it. gap.bin begins at
  // the lowest address held, 0x1000, and is 100 + 8095 + 300 = 8495 bytes long, so the digest
  // covers nothing below the first record.
  const std::vector<std::vector<std::string>> tools = {
      {"srec_cat", "a.bin", "-binary", "-offset", "0x1000", "b.bin", "-binary", "-offset",
       "0x3003", "-o", "gap.hex", "-intel"},
      {"objcopy", "-I", "ihex", "-O", "binary", "--gap-fill", "0xff", "gap.hex", "gap.bin"},
      {"objcopy", "-I", "ihex", "-O", "elf32-little", "gap.hex", "gap.elf"},
      {"srec_cat", "gap.hex", "-intel", "-o", "gap.srec"},
  };
  for (const auto& tool : tools) ASSERT_EQ(runProcess(tool, dir_.path()).exitCode, 0);
  const std::string digest = sha256sumOf("gap.bin", dir_.path());
  // gap.bin serves only as the reference and is not passed. The three files share one run, so a
  // single blank line opens the report.
  const ProcessResult result =
      runProgramUnderTest({"--digest", "gap.hex", "gap.elf", "gap.srec"}, dir_.path());
  EXPECT_EQ(result.out, withPlatformLineEnds("\nDigest: sha256:" + digest + " - gap.hex\n" +
                                             "Digest: sha256:" + digest + " - gap.elf\n" +
                                             "Digest: sha256:" + digest + " - gap.srec\n"));
}

// Where the memory may lack bytes that the file means it to hold, no
// digest stands for the file: -v says why, JSON gives null.
TEST_F(ScanE2ETest, NoDigestWhereTheMemoryMayLackBytes) {
  std::string damaged = ihexLine(0, 0x10, {1, 2, 3, 4});
  // Changes the last hex digit to one that surely differs. Here the bytes add up to 0x1E, the
  // checksum is E2, and it becomes E0; the data stay intact, so the checksum alone makes the line
  // bad.
  damaged.back() = damaged.back() == '0' ? '1' : '0';  // its checksum
  dir_.write("damaged.hex", ihexLine(0, 0, {9}) + "\n" + damaged + "\n:00000001FF\n");
  // Of these 16 bytes, eight fit at 0xFFFFFFF8-0xFFFFFFFF and eight would lie beyond the 32-bit
  // address space.
  dir_.write("top.srec", srecLine(3, 0xFFFFFFF8, filled(16, 7)) + "\n");
  dir_.write("empty.hex", "");
  // A missing digest is no failure by itself: without --check both runs exit with 0. With -v the
  // digest note precedes the version note of the same file. In JSON, top.srec has null while
  // empty.hex still gets a hash, that of zero bytes, since nothing is missing from it.
  expectRunCases(
      {{"Verbose", {"--digest", "-v", "damaged.hex", "top.srec"}, "",
        "damaged.hex: no digest: line 2 is no Intel HEX line, or fails its checksum\n"
        "damaged.hex: no record starts at a version location (0x82000, 0x86000, 0x86008, "
        "0x108010, 0x3D8010, 0x3DC010)\n"
        "top.srec: no digest: a record holds bytes past 0xFFFFFFFF, which the memory leaves "
        "out\n"
        "top.srec: no record starts at a version location (0x82000, 0x86000, 0x86008, "
        "0x108010, 0x3D8010, 0x3DC010)\n",
        0},
       {"Json", {"--digest", "--json", "top.srec", "empty.hex"},
        "{\"name\":\"top.srec\",\"kind\":\"srec\",\"outcome\":\"no_version\",\"reason\":"
        "\"no record starts at a version location (0x82000, 0x86000, 0x86008, 0x108010, "
        "0x3D8010, 0x3DC010)\",\"reason_code\":\"no_record_at_location\",\"sha256\":null}\n"
        "{\"name\":\"empty.hex\",\"kind\":\"ihex\",\"outcome\":\"no_version\",\"reason\":"
        "\"the file is empty\",\"reason_code\":\"empty_file\",\"sha256\":"
        "\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\"}\n",
        "", 0}},
      dir_.path());
}

}  // namespace
