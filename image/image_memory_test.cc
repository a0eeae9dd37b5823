#include "image/image_memory.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "image/headers/header_scan.h"
#include "platform/memory_disk.h"
#include "read/work_pool.h"
#include "testing/header_builder.h"

namespace {

// Records at random places over a small range, some from the file and some
// decoded, against a plain map of the first record that holds each byte:
// the view's spans and bytes must be the map's.
TEST(ImageMemoryTest, TheFirstRecordThatHoldsAByteKeepsIt) {
  std::mt19937 random(11);
  std::string content(4096, '\0');
  for (char& c : content) c = static_cast<char>(random());
  MemoryDisk disk;
  disk.addFile("f", content);
  for (int round = 0; round < 200; ++round) {
    std::unique_ptr<File> file = disk.openForRead("f");
    ImageMemory memory(*file);
    std::map<uint64_t, uint8_t> expected;
    const uint64_t base = round % 2 ? 0 : 0xFFFFFF00;  // some at the top of 32 bits
    for (int i = 0; i < 12; ++i) {
      const uint64_t address = base + random() % 400;
      const size_t size = random() % 120;
      const size_t offset = random() % (content.size() - size);
      std::vector<uint8_t> decoded(size);
      for (uint8_t& byte : decoded) byte = static_cast<uint8_t>(random());
      const bool inFile = random() % 2;
      for (size_t k = 0; k < size && address + k < (uint64_t{1} << 32); ++k) {
        expected.emplace(address + k,
                         inFile ? static_cast<uint8_t>(content[offset + k]) : decoded[k]);
      }
      if (inFile) {
        memory.addFileBytes(address, offset, size);
      } else {
        memory.addBytes(address, decoded.data(), decoded.size());
      }
    }
    const MemoryView view = memory.view();
    std::map<uint64_t, uint8_t> got;
    uint64_t lastEnd = 0;
    for (const MemorySpan& span : view.spans) {
      ASSERT_TRUE(got.empty() || span.address > lastEnd) << "spans touch or overlap";
      std::vector<uint8_t> bytes(span.size);
      ASSERT_TRUE(view.read(span.address, bytes.data(), bytes.size()));
      for (size_t k = 0; k < bytes.size(); ++k) got.emplace(span.address + k, bytes[k]);
      lastEnd = span.address + span.size;
    }
    ASSERT_EQ(got, expected) << "round " << round;
    ASSERT_FALSE(memory.failure());
  }
}

// A memory of 12 MiB, half in the file and half decoded (past 8 MiB in a
// scratch file of the real disk), with a header in each part: scanned on
// a pool, whose threads read the view at once, it gives what one thread
// gives.
TEST(ImageMemoryTest, AScanOnAPoolReadsAsOneThreadReads) {
  std::string content(6 << 20, '\xFF');
  const Bytes boot = espBootImage(EspBootValues());
  std::copy(boot.begin(), boot.end(), content.begin() + (3 << 20));
  MemoryDisk disk;
  disk.addFile("f", content);
  std::unique_ptr<File> file = disk.openForRead("f");
  const std::unique_ptr<Disk> real = makeRealDisk();
  ImageMemory memory(*file, real.get());
  memory.addFileBytes(0, 0, content.size());
  Bytes decoded(6 << 20, 0xFF);
  const Bytes app = espAppDescriptor(EspAppValues());
  std::copy(app.begin(), app.end(), decoded.begin() + (5 << 20));
  for (size_t at = 0; at < decoded.size(); at += 4096) {
    memory.addBytes(content.size() + at, decoded.data() + at, 4096);
  }
  const MemoryView view = memory.view();
  ASSERT_EQ(view.spans.size(), 1u);
  const std::vector<FoundHeader> alone = scanHeaders(view);
  ASSERT_EQ(alone.size(), 2u);
  WorkPool pool(8);
  EXPECT_EQ(scanHeaders(view, &pool), alone);
  EXPECT_FALSE(memory.failure());
}

}  // namespace
