#include "read/read_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/disk.h"
#include "platform/memory_disk.h"
#include "read/block_read_ahead.h"
#include "read/work_pool.h"

namespace {

TEST(ReadWindowTest, HandsOutSpansAcrossBlocks) {
  MemoryDisk disk;
  disk.addFile("f", "0123456789");
  auto file = disk.openForRead("f");
  ReadWindow window(*file, 4);
  const struct {
    uint64_t offset;
    size_t size;
    ReadWindow::Status status;
    const char* bytes;
  } views[] = {
      {0, 3, ReadWindow::Status::kOk, "012"},
      {2, 2, ReadWindow::Status::kOk, "23"},
      {3, 4, ReadWindow::Status::kOk, "3456"},
      {7, 0, ReadWindow::Status::kOk, ""},
      {8, 2, ReadWindow::Status::kOk, "89"},
      {9, 2, ReadWindow::Status::kShort, nullptr},
      {100, 1, ReadWindow::Status::kShort, nullptr},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.offset);
    const uint8_t* span = nullptr;
    ASSERT_EQ(window.view(v.offset, v.size, &span), v.status);
    if (v.bytes) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(span), v.size), v.bytes);
    }
  }
}

TEST(ReadWindowTest, ReportsAFailedRead) {
  MemoryDisk disk;
  disk.addFailingFile("f", "0123456789", 6);
  auto file = disk.openForRead("f");
  ReadWindow window(*file, 4);
  const uint8_t* span;
  EXPECT_EQ(window.view(0, 4, &span), ReadWindow::Status::kOk);
  EXPECT_EQ(window.view(4, 4, &span), ReadWindow::Status::kError);
}

// A large file of zeros that counts the bytes it gives and the reads made
// on threads other than the one that made it.
class CountingFile : public File {
 public:
  explicit CountingFile(uint64_t size) : size_(size), owner_(std::this_thread::get_id()) {}

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    const size_t n = offset >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
    std::memset(buffer, 0, n);
    given += n;
    if (std::this_thread::get_id() != owner_) ++elsewhere;
    return static_cast<int64_t>(n);
  }
  uint64_t size() const override { return size_; }

  std::atomic<uint64_t> given{0};
  std::atomic<unsigned> elsewhere{0};

 private:
  const uint64_t size_;
  const std::thread::id owner_;
};

// A walk as a segmented binary image has it: runs of `dense` bytes of
// 16-byte records (a view of their 12-byte headers), each followed by a
// jump of `jump` bytes, `runs` times.
void walk(ReadWindow& window, uint64_t dense, uint64_t jump, int runs) {
  uint64_t offset = 0;
  const uint8_t* span;
  for (int run = 0; run < runs; ++run) {
    for (const uint64_t end = offset + dense; offset < end; offset += 16) {
      ASSERT_EQ(window.view(offset, 12, &span), ReadWindow::Status::kOk);
    }
    ASSERT_EQ(window.view(offset, 12, &span), ReadWindow::Status::kOk);
    offset += jump;
  }
}

// Helpers read ahead no more than the walk reads alone, give or take two
// blocks each, however it jumps; a walk that reads on has them read.
TEST(ReadWindowTest, ReadsAheadOnlyWhatTheWalkReads) {
  constexpr uint64_t kMiB = 1 << 20;
  const struct {
    const char* what;
    uint64_t dense, jump;
    int runs;
  } walks[] = {
      {"600 KB of small records, then large ones", 600000, 1536 * 1024, 1},
      {"runs of small records between large ones", 600000, 3 * kMiB, 12},
      {"small records on and on", 24 * kMiB, 0, 1},
  };
  WorkPool pool(4);
  for (const auto& w : walks) {
    SCOPED_TRACE(w.what);
    uint64_t bytes[2];
    unsigned elsewhere[2];
    for (unsigned helpers : {0u, 3u}) {
      CountingFile file((w.dense + w.jump) * w.runs + 64);
      ReadWindow window(file, 64 * 1024, &pool, helpers);
      walk(window, w.dense, w.jump, w.runs);
      bytes[helpers > 0] = file.given;
      elsewhere[helpers > 0] = file.elsewhere;
    }
    EXPECT_LE(bytes[1], bytes[0] + 2 * 3 * kMiB);
    EXPECT_EQ(elsewhere[0], 0u);
    if (w.jump == 0) {
      EXPECT_GT(elsewhere[1], 0u);
    }
  }
}

}  // namespace
