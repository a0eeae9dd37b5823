// Files that the image readers cannot open or read: the result and the
// system's reason, nothing found, and no file left open, for every reader.
#include "image/open_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "image/elf/elf_image.h"
#include "image/ihex/ihex_image.h"
#include "image/sbin/sbin_image.h"
#include "image/srec/srec_image.h"
#include "platform/memory_disk.h"
#include "testing/elf_builder.h"
#include "testing/image_builder.h"

namespace {

// A reader with an image of its format whose version lies past `failAt`,
// where a read fails.
struct Format {
  const char* extension;
  ImageReader read;
  std::string image;
  uint64_t failAt;
};

std::string elfImage() {
  ElfBuilder b(false, false);
  b.addSection(".fw_version", 0x82000, {3, 4, 1, 2});
  return b.build();
}

TEST(OpenImageTest, TellsFilesThatCannotBeOpenedOrRead) {
  const std::string elf = elfImage();
  const Format formats[] = {
      {".srec", readSrecImage, "S00600004844521B\nS20808200003040102C5\n", 4},
      {".sbin", readSbinImage,
       sbinImage({sbinRecord(0x1000, filled(100, 0)), sbinRecord(0x82000, {3, 4, 1, 2})}), 50},
      {".hex", readIhexImage, ihexLine(4, 0, {0, 8}) + "\n" + ihexLine(0, 0x2000, {3, 4, 1, 2}) + "\n",
       4},
      {".elf", readElfImage, elf, 10},
  };
  for (const Format& format : formats) {
    const std::string ext = format.extension;
    MemoryDisk disk;
    disk.addDirectory("dir" + ext);
    disk.addUnreadable("locked" + ext);
    disk.addFailingFile("bad" + ext, format.image, format.failAt);
    disk.addFile("good" + ext, format.image);
    const struct {
      std::string name;
      ReadResult result;
      const char* error;
    } cases[] = {
        {"missing" + ext, ReadResult::kUnableToOpen, "no such file"},
        {"dir" + ext, ReadResult::kUnableToOpen, "is a directory"},
        {"locked" + ext, ReadResult::kUnableToOpen, "permission denied"},
        {"bad" + ext, ReadResult::kUnableToRead, "input/output error"},
    };
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      ASSERT_EQ(format.read("good" + ext, disk, detail).version.versionText(), "1.2.3.4") << ext;
      for (const auto& c : cases) {
        const ImageRead read = format.read(c.name, disk, detail);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_FALSE(read.version.valid) << c.name;
        EXPECT_FALSE(read.position.has_value()) << c.name;
      }
    }
    EXPECT_EQ(disk.openFiles(), 0) << ext;
  }
}

// A disk of one file that has shrunk to `held` bytes since it was looked
// at: it says it has the size of `content`, but reads only `held` of them.
// `afterEnd`: it is cut only once a read has given its last byte, so that
// a reading sees the whole file and only a look after it finds the cut.
class ShrunkDisk : public MemoryDisk {
 public:
  ShrunkDisk(std::string content, uint64_t held, bool afterEnd = false)
      : content_(std::move(content)), held_(held), afterEnd_(afterEnd) {}
  std::unique_ptr<File> openForRead(const std::string&, std::string*) override {
    return std::make_unique<ShrunkFile>(content_, held_, afterEnd_);
  }

 private:
  class ShrunkFile : public File {
   public:
    ShrunkFile(const std::string& content, uint64_t held, bool afterEnd)
        : content_(content), held_(held), cut_(!afterEnd) {}
    int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
      const uint64_t end = cut_ ? held_ : content_.size();
      if (offset >= end) return 0;
      const uint64_t n = std::min<uint64_t>(size, end - offset);
      std::memcpy(buffer, content_.data() + offset, n);
      cut_ |= offset + n == content_.size();
      return static_cast<int64_t>(n);
    }
    uint64_t size() const override { return content_.size(); }

   private:
    const std::string& content_;
    uint64_t held_;
    bool cut_;
  };
  std::string content_;
  uint64_t held_;
  bool afterEnd_;
};

// A file that ends early is told with the bytes it holds, wherever the
// read that found its end stood.
TEST(OpenImageTest, TellsTheBytesThatAFileThatShrankHolds) {
  const std::string srec = "S00600004844521B\n" + srecLine(2, 0x1000, filled(60, 0)) + "\n" +
                           srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n";
  const std::string ihex = ihexLine(4, 0, {0, 8}) + "\n" + ihexLine(0, 0x1000, filled(60, 0)) +
                           "\n" + ihexLine(0, 0x2000, {3, 4, 1, 2}) + "\n";
  const struct {
    const char* extension;
    ImageReader read;
    std::string image;
    uint64_t held;
  } cases[] = {
      {".srec", readSrecImage, srec, 70},
      {".sbin", readSbinImage,
       sbinImage({sbinRecord(0x1000, filled(100, 0)), sbinRecord(0x82000, {3, 4, 1, 2})}), 110},
      {".hex", readIhexImage, ihex, 70},
      {".elf", readElfImage, elfImage(), 100},
      {".elf", readElfImage, elfImage(), 0},
  };
  for (const auto& c : cases) {
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      ShrunkDisk disk(c.image, c.held);
      const ImageRead read = c.read(std::string("f") + c.extension, disk, detail);
      EXPECT_EQ(read.result, ReadResult::kShrank) << c.extension;
      EXPECT_EQ(read.error, "the file shrank while it was read (" + std::to_string(c.held) +
                                " of " + std::to_string(c.image.size()) + " bytes)")
          << c.extension;
    }
  }
}

// A reading that came to the end without a version, in a file cut since,
// ends as one that met the cut: what it read may be bytes of neither
// length. A version found before the cut stands.
TEST(OpenImageTest, AReadingWithoutAVersionOfAFileCutSinceFoundItShrunk) {
  const std::string srec = "S00600004844521B\n" + srecLine(2, 0x1000, filled(60, 0)) + "\n";
  const std::string ihex = ihexLine(0, 0x1000, filled(60, 0)) + "\n";
  const std::string sbin = sbinImage({sbinRecord(0x1000, filled(100, 0))});
  const struct {
    const char* extension;
    ImageReader read;
    std::string image;
  } cases[] = {
      {".srec", readSrecImage, srec},
      {".sbin", readSbinImage, sbin},
      {".hex", readIhexImage, ihex},
  };
  for (const auto& c : cases) {
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      ShrunkDisk disk(c.image, 10, true);
      const ImageRead read = c.read(std::string("f") + c.extension, disk, detail);
      EXPECT_EQ(read.result, ReadResult::kShrank) << c.extension;
      EXPECT_EQ(read.error, "the file shrank while it was read (10 of " +
                                std::to_string(c.image.size()) + " bytes)")
          << c.extension;
    }
  }
  const std::string versioned = sbinImage({sbinRecord(0x82000, {3, 4, 1, 2})});
  ShrunkDisk disk(versioned, 10, true);
  EXPECT_EQ(readSbinImage("f.sbin", disk, Detail::kVersion).result, ReadResult::kVersion);
}

}  // namespace
