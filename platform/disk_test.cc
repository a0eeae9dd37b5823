// The real disk of this machine, in a scratch directory.
#include "platform/disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class RealDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(root_ + "/file.bin", std::ios::binary) << "0123456789";
    fs::create_directory(root_ + "/dir");
    mkfifo((root_ + "/fifo").c_str(), 0644);
    fs::create_symlink(root_ + "/nowhere", root_ + "/dangling");
  }
  ScratchDir scratch_;
  const std::string root_ = scratch_.path();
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
  DirectoryListing listing = disk_->listDirectory(root_ + "/");
  EXPECT_EQ(listing.status, DirectoryListing::Status::kOk);
  std::sort(listing.names.begin(), listing.names.end());
  EXPECT_EQ(listing.names,
            (std::vector<std::string>{"dangling", "dir", "fifo", "file.bin"}));
  EXPECT_EQ(disk_->findEntry(root_ + "/", "dangling"), "dangling");
  EXPECT_EQ(disk_->findEntry(root_ + "/", "missing"), std::nullopt);
  EXPECT_EQ(disk_->findEntry(root_ + "/file.bin/", "x"), std::nullopt);
}

TEST_F(RealDiskTest, TellsAMissingDirectoryFromOneThatCannotBeListed) {
  // A loop of links and an over-long name fail for root too, unlike a
  // directory without permissions.
  fs::create_symlink("loop", root_ + "/loop");
  const std::string tooLong(300, 'd');
  const struct {
    std::string directory;
    DirectoryListing::Status status;
    const char* error;
  } cases[] = {
      {"/missing/", DirectoryListing::Status::kMissing, ""},
      {"/dangling/", DirectoryListing::Status::kMissing, ""},
      {"/file.bin/", DirectoryListing::Status::kMissing, ""},
      {"/loop/", DirectoryListing::Status::kFailed,
       "too many levels of symbolic links"},
      {"/" + tooLong + "/", DirectoryListing::Status::kFailed, "file name too long"},
  };
  for (const auto& c : cases) {
    const DirectoryListing listing = disk_->listDirectory(root_ + c.directory);
    EXPECT_EQ(listing.status, c.status) << c.directory;
    EXPECT_EQ(listing.error, c.error) << c.directory;
    EXPECT_TRUE(listing.names.empty()) << c.directory;
  }
}

// dataFrom passes over holes of a sparse file and never over data, where
// the file system tells holes apart or not; a hole to the end counts only
// while the file keeps its size.
TEST_F(RealDiskTest, PassesOverHolesOfASparseFileAlone) {
  const uint64_t mib = 1 << 20;
  const std::string path = root_ + "/sparse.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out << "data";
    out.seekp(4 * mib);
    out << "more";
  }
  ASSERT_EQ(truncate(path.c_str(), 8 * mib), 0);
  std::unique_ptr<File> file = disk_->openForRead(path);
  ASSERT_NE(file, nullptr);
  std::string bytes(8 * mib, 'x');
  ASSERT_EQ(file->readAt(0, bytes.data(), bytes.size()), static_cast<int64_t>(8 * mib));
  for (const uint64_t offset : {uint64_t{0}, uint64_t{3}, mib, 4 * mib - 1, 4 * mib, 4 * mib + 4,
                                6 * mib, 8 * mib - 1}) {
    const uint64_t data = file->dataFrom(offset);
    EXPECT_GE(data, offset);
    EXPECT_LE(data, 8 * mib);
    EXPECT_EQ(std::count(bytes.begin() + offset, bytes.begin() + data, '\0'),
              static_cast<long>(data - offset))
        << offset;
  }
  // Shrunk since the open: no hole to the end, so that a read finds the end.
  ASSERT_EQ(truncate(path.c_str(), 5 * mib), 0);
  EXPECT_EQ(file->dataFrom(6 * mib), 6 * mib);
  EXPECT_LE(file->dataFrom(4 * mib + 4), 5 * mib);
}

TEST_F(RealDiskTest, FindsANameItCannotLookUpSoThatItsOpenFails) {
  const std::string tooLong(300, 'n');
  EXPECT_EQ(disk_->findEntry(root_ + "/", tooLong), tooLong);
  EXPECT_FALSE(disk_->openForRead(root_ + "/" + tooLong));
}

}  // namespace
