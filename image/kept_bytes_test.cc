#include "image/kept_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/disk.h"

namespace {

// Appends random runs to `kept` and to a plain copy, then reads random
// ranges back from both: the bound between memory and the scratch file,
// the pending bytes and the written ones, must not show.
void appendAndReadBack(KeptBytes& kept, std::mt19937& random) {
  std::vector<uint8_t> copy;
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> run(random() % 5000);
    for (uint8_t& byte : run) byte = static_cast<uint8_t>(random());
    ASSERT_TRUE(kept.append(run.data(), run.size()));
    copy.insert(copy.end(), run.begin(), run.end());
    ASSERT_EQ(kept.size(), copy.size());
    for (int j = 0; j < 3; ++j) {
      const size_t from = random() % (copy.size() + 1);
      const size_t size = random() % (copy.size() - from + 1);
      std::vector<uint8_t> got(size);
      ASSERT_TRUE(kept.readAt(from, got.data(), size));
      ASSERT_TRUE(std::equal(got.begin(), got.end(), copy.begin() + from));
    }
  }
  uint8_t byte;
  EXPECT_FALSE(kept.readAt(copy.size(), &byte, 1));
  EXPECT_FALSE(kept.readAt(copy.size() - 1, &byte, 2));
}

TEST(KeptBytesTest, ReadsBackWhatWasKeptInMemoryAndInTheScratchFile) {
  const std::unique_ptr<Disk> disk = makeRealDisk();
  std::mt19937 random(3);
  for (const size_t inMemory : {size_t{0}, size_t{4096}, size_t{1} << 20, KeptBytes::kInMemory}) {
    SCOPED_TRACE(inMemory);
    KeptBytes kept(disk.get(), inMemory);
    appendAndReadBack(kept, random);
    kept.clear();
    EXPECT_EQ(kept.size(), 0u);
    appendAndReadBack(kept, random);
  }
  KeptBytes inMemoryAlone;  // no disk: every byte in memory
  appendAndReadBack(inMemoryAlone, random);
}

}  // namespace
