// The real disk of this machine, in a scratch directory.
#include "platform/disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class RealDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/fwver-disk-XXXXXX";
    root_ = mkdtemp(name);
    std::ofstream(root_ + "/file.bin", std::ios::binary) << "0123456789";
    fs::create_directory(root_ + "/dir");
    mkfifo((root_ + "/fifo").c_str(), 0644);
    fs::create_symlink(root_ + "/nowhere", root_ + "/dangling");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string root_;
  std::unique_ptr<Disk> disk_ = makeRealDisk();
};

TEST_F(RealDiskTest, ReadsRegularFilesAtAnyOffset) {
  auto file = disk_->openForRead(root_ + "/file.bin");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 10u);
  char buffer[8];
  EXPECT_EQ(file->readAt(6, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file->readAt(10, buffer, sizeof buffer), 0);
}

TEST_F(RealDiskTest, OpensNothingButRegularFiles) {
  // The FIFO has no writer: opening it must neither block nor succeed.
  for (const char* name : {"/missing", "/dir", "/fifo", "/dangling"}) {
    EXPECT_FALSE(disk_->openForRead(root_ + name)) << name;
  }
}

TEST_F(RealDiskTest, ListsAndFindsEntriesOfAnyKind) {
  std::vector<std::string> names = disk_->listDirectory(root_ + "/");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dangling", "dir", "fifo", "file.bin"}));
  EXPECT_EQ(disk_->findEntry(root_ + "/", "dangling"), "dangling");
  EXPECT_EQ(disk_->findEntry(root_ + "/", "missing"), std::nullopt);
  EXPECT_TRUE(disk_->listDirectory(root_ + "/missing/").empty());
}

}  // namespace
