#include "image/kept_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/disk.h"
#include "platform/memory_disk.h"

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

// A disk whose scratch files keep their bytes in memory, and count what
// they were given; or, with `makes` false, one that makes none.
class CountingDisk : public MemoryDisk {
 public:
  explicit CountingDisk(bool makes) : makes_(makes) {}

  std::unique_ptr<ScratchFile> makeScratchFile() override {
    ++asked;
    if (!makes_) return nullptr;
    return std::make_unique<Scratch>(&written);
  }

  int asked = 0;
  size_t written = 0;  // bytes given to every scratch file made

 private:
  class Scratch : public ScratchFile {
   public:
    explicit Scratch(size_t* written) : written_(written) {}
    bool append(const void* data, size_t size) override {
      const uint8_t* in = static_cast<const uint8_t*>(data);
      bytes_.insert(bytes_.end(), in, in + size);
      *written_ += size;
      return true;
    }
    bool readAt(uint64_t offset, void* buffer, size_t size) override {
      if (offset + size > bytes_.size()) return false;
      std::copy(bytes_.begin() + offset, bytes_.begin() + offset + size,
                static_cast<uint8_t*>(buffer));
      return true;
    }

   private:
    size_t* written_;
    std::vector<uint8_t> bytes_;
  };

  const bool makes_;
};

TEST(KeptBytesTest, BytesPastTheBoundGoToOneScratchFile) {
  const std::vector<uint8_t> run(3000, 7);
  CountingDisk disk(true);
  KeptBytes kept(&disk, 4096);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(kept.append(run.data(), run.size()));
  ASSERT_TRUE(kept.seal());
  EXPECT_EQ(disk.asked, 1);
  EXPECT_GE(disk.written, kept.size() - 4096);  // all but what fits the bound
  CountingDisk none(false);
  KeptBytes inMemory(&none, 4096);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(inMemory.append(run.data(), run.size()));
  EXPECT_EQ(none.asked, 1);  // asked once; the rest stays in memory
  uint8_t last;
  EXPECT_TRUE(inMemory.readAt(inMemory.size() - 1, &last, 1));
  EXPECT_EQ(last, 7);
}

}  // namespace
