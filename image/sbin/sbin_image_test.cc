#include "image/sbin/sbin_image.h"

#include <gtest/gtest.h>

#include "read/work_pool.h"

#include <memory>
#include <random>
#include <string>

#include "platform/memory_disk.h"
#include "testing/image_builder.h"
#include "testing/reference_readers.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};

// The version text of one scan of `content`, or "none". Both levels of
// detail must come to the same version.
std::string scan(MemoryDisk& disk, const std::string& name,
                 const std::string& content) {
  disk.addFile(name, content);
  const ImageRead fast = readSbinImage(name, disk, Detail::kVersion);
  const ImageRead explained = readSbinImage(name, disk, Detail::kExplained);
  EXPECT_EQ(disk.openFiles(), 0);
  EXPECT_EQ(fast.result, explained.result);
  EXPECT_EQ(fast.version.valid, fast.result == ReadResult::kVersion);
  if (!fast.version.valid) return "none";
  EXPECT_EQ(fast.version.fileName, name);
  EXPECT_EQ(fast.version.versionText(), explained.version.versionText());
  return fast.version.versionText();
}

TEST(ReadSbinImageTest, WalksRecordsToTheFirstVersion) {
  const std::string at82000 = sbinRecord(0x82000, kV1234);
  const struct {
    const char* what;
    std::string content;
    const char* version;
  } cases[] = {
      {"empty", "", "none"},
      {"1 byte", "x", "none"},
      {"2 bytes", "xy", "none"},
      {"the 20-byte file",
       std::string("\x01\x02\x03\x04\x00\x20\x08\x00\x04\x00\x00\x00\x05\x06\x07\x08"
                   "\x03\x04\x01\x02", 20),
       "1.2.3.4"},
      {"big-endian address",
       std::string("\x01\x02\x03\x04\x00\x08\x20\x00\x04\x00\x00\x00\x05\x06\x07\x08"
                   "\x03\x04\x01\x02", 20),
       "none"},
      {"other address, then 0x3DC010",
       sbinImage({sbinRecord(0x1000, filled(8, 0xAB)), sbinRecord(0x3DC010, kV1234)}),
       "1.2.3.4"},
      {"16 bytes at 0x86000, then 0x82000",
       sbinImage({sbinRecord(0x86000, filled(16, 9)), at82000}), "1.2.3.4"},
      {"24 bytes at 0x86000",
       sbinImage({sbinRecord(0x86000, concat(concat(filled(16, 9), kV1234),
                                            filled(4, 9)))}),
       "1.2.3.4"},
      {"0x3DC010 before 0x82000",
       sbinImage({sbinRecord(0x3DC010, {1, 0, 9, 0}), at82000}), "9.0.1.0"},
      {"ends exactly, no version",
       sbinImage({sbinRecord(0x1000, filled(5, 1)), sbinRecord(0x2000, {})}), "none"},
      {"garbage after the version", sbinImage({at82000}) + "\xFF\xFF\xFF", "1.2.3.4"},
      {"empty records on the way",
       sbinImage({sbinRecord(1, {}), sbinRecord(2, {}), at82000}), "1.2.3.4"},
      {"3-byte file", "abc", "none"},
      {"header cut short", sbinImage({sbinHeader(0x82000, 4).substr(0, 13)}), "none"},
      {"data past the end", sbinImage({sbinHeader(0x82000, 5)}) + "\x03\x04\x01\x02",
       "none"},
      {"length past 4 GiB", sbinImage({sbinHeader(0x82000, 0xFFFFFFFF)}) + "abcd",
       "none"},
      {"complete records before a cut one",
       sbinImage({sbinRecord(0x108010, kV1234), sbinHeader(0x82000, 99)}), "1.2.3.4"},
      {"short record", sbinImage({sbinRecord(0x82000, {3, 4})}), "none"},
      {"record without data, then the version",
       sbinImage({sbinRecord(0x86008, {}), sbinRecord(0x108010, kV1234)}), "1.2.3.4"},
      {"longer than 1 MiB", sbinImage({sbinRecord(0x82000, concat(kV1234, filled(3 << 20, 1)))}),
       "1.2.3.4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDisk disk;
    EXPECT_EQ(scan(disk, "f.sbin", c.content), c.version);
  }
}

TEST(ReadSbinImageTest, EachFileDependsOnItsOwnBytesAlone) {
  MemoryDisk disk;
  EXPECT_EQ(scan(disk, "a.sbin",
                 sbinImage({sbinRecord(0x86000, concat(filled(16, 9), {7, 7, 7, 7}))})),
            "7.7.7.7");
  EXPECT_EQ(scan(disk, "b.sbin",
                 sbinImage({sbinRecord(0x1000, filled(64, 5)), sbinRecord(0x82000, {3})})),
            "none");
}

TEST(ReadSbinImageTest, AgreesWithAWalkInMemory) {
  std::mt19937 random(13);
  for (int round = 0; round < 5000; ++round) {
    const std::string image = randomSbinImage(random);
    MemoryDisk disk;
    ASSERT_EQ(scan(disk, "f.sbin", image), referenceSbinVersion(image));
  }
}

// A disk whose files fail the reads that touch the bytes [from, to).
class RangeFailingDisk : public MemoryDisk {
 public:
  RangeFailingDisk(uint64_t from, uint64_t to) : from_(from), to_(to) {}
  using MemoryDisk::openForRead;
  std::unique_ptr<File> openForRead(const std::string& name, std::string* error) override {
    std::unique_ptr<File> file = MemoryDisk::openForRead(name, error);
    return file ? std::make_unique<Failing>(std::move(file), from_, to_) : nullptr;
  }

 private:
  class Failing : public File {
   public:
    Failing(std::unique_ptr<File> file, uint64_t from, uint64_t to)
        : file_(std::move(file)), from_(from), to_(to) {}
    int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
      if (offset < to_ && offset + size > from_) return -1;
      return file_->readAt(offset, buffer, size);
    }
    uint64_t size() const override { return file_->size(); }

   private:
    std::unique_ptr<File> file_;
    uint64_t from_, to_;
  };
  uint64_t from_, to_;
};

// A large image of records small and large, its version record anywhere or
// nowhere: read ahead on threads, the walk finds what it finds in memory; a
// read that fails before the version record fails the reading, one far
// after it, or in data the walk jumps over, does not.
TEST(ReadSbinImageTest, ReadAheadAgreesWithAWalkInMemory) {
  std::mt19937 random(29);
  for (int round = 0; round < 12; ++round) {
    std::string image = std::string(2, '\0');
    size_t versionAt = std::string::npos;
    size_t skippedAt = std::string::npos;  // in the data of a record the walk jumps over
    const int versionRecord = round % 4 == 3 ? -1 : static_cast<int>(random() % 60000);
    for (int i = 0; image.size() < (size_t{6} << 20); ++i) {
      if (i == versionRecord) {
        versionAt = image.size();
        image += sbinRecord(0x82000, kV1234);
      } else if (random() % 20000 == 0) {
        const size_t data = 1000 + random() % (3 << 20);
        if (skippedAt == std::string::npos) skippedAt = image.size() + 14 + data / 2;
        image += sbinRecord(0x400000, filled(data, 1));  // a jump
      } else {
        image += sbinRecord(0x400000 + i, filled(random() % 300, uint8_t(i)));
      }
    }
    const std::string expected = referenceSbinVersion(image);
    ASSERT_EQ(expected == "none", versionAt == std::string::npos);
    for (unsigned threads : {1, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " read threads, round " + std::to_string(round));
      MemoryDisk disk;
      disk.addFile("f.sbin", image);
      if (versionAt != std::string::npos) {
        disk.addFailingFile("early.sbin", image, versionAt);
        disk.addFailingFile("late.sbin", image, versionAt + (2 << 20));
      }
      const bool skipsFailure = skippedAt < versionAt && versionAt != std::string::npos;
      RangeFailingDisk skipped(skippedAt, skippedAt + 100);
      skipped.addFile("skipped.sbin", image);
      WorkPool pool(threads + 1);
      for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
        const ReadRequest request(detail, builtInLocations(), &pool, 0);
        const ImageRead read = readSbinImage("f.sbin", disk, request);
        EXPECT_EQ(read.version.valid ? read.version.versionText() : "none", expected);
        if (versionAt == std::string::npos) continue;
        EXPECT_EQ(readSbinImage("early.sbin", disk, request).result, ReadResult::kUnableToRead);
        EXPECT_EQ(readSbinImage("late.sbin", disk, request).version.versionText(), expected);
        if (!skipsFailure) continue;
        EXPECT_EQ(readSbinImage("skipped.sbin", skipped, request).version.versionText(), expected);
      }
    }
  }
}

}  // namespace
