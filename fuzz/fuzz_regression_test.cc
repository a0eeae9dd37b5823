// Replays every input kept under fuzz/corpus through the fuzzers' checks:
// the seeds, and every finding once it was fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_checks.h"

namespace {

namespace fs = std::filesystem;

// The iterator does not descend into subdirectories, and it throws when the corpus directory is
// missing, which fails the test. Inputs come in no set order, so a check must not depend on the
// one before it.
void replay(const std::string& corpus, void (*check)(const uint8_t*, size_t)) {
  int inputs = 0;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(FWVER_SOURCE_DIR) / "fuzz/corpus" / corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    // Names the input file in a gtest failure raised inside the check; the trace ends with this
    // pass of the loop.
    SCOPED_TRACE(entry.path().string());
    check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++inputs;
  }
  // With an empty directory the loop runs no check at all, and without this the test would pass.
  EXPECT_GT(inputs, 0);
}

// Each test pairs one directory with its check, so a new corpus directory needs its own line here.
TEST(FuzzRegressionTest, SRecordLines) { replay("srecord_line", checkSRecordLine); }
TEST(FuzzRegressionTest, SrecImages) { replay("srec_image", checkSrecImage); }
TEST(FuzzRegressionTest, SbinImages) { replay("sbin_image", checkSbinImage); }
TEST(FuzzRegressionTest, IhexImages) { replay("ihex_image", checkIhexImage); }
TEST(FuzzRegressionTest, ElfImages) { replay("elf_image", checkElfImage); }
TEST(FuzzRegressionTest, BinImages) { replay("bin_image", checkBinImage); }
TEST(FuzzRegressionTest, Uf2Images) { replay("uf2_image", checkUf2Image); }
TEST(FuzzRegressionTest, DfuseImages) { replay("dfuse_image", checkDfuseImage); }
TEST(FuzzRegressionTest, TiTxtImages) { replay("ti_txt_image", checkTiTxtImage); }
TEST(FuzzRegressionTest, HeaderScans) { replay("header_scan", checkHeaderScan); }

}  // namespace
