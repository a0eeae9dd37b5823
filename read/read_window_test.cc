#include "read/read_window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_disk.h"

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

}  // namespace
