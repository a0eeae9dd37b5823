// Files that the image readers cannot open or read: the result and the
// system's reason, nothing found, and no file left open.
#include "image/open_image.h"

#include <gtest/gtest.h>

#include "image/sbin/sbin_image.h"
#include "image/srec/srec_image.h"
#include "platform/memory_disk.h"
#include "testing/image_builder.h"

namespace {

TEST(OpenImageTest, TellsFilesThatCannotBeOpenedOrRead) {
  MemoryDisk disk;
  disk.addDirectory("dir.srec");
  disk.addDirectory("dir.sbin");
  disk.addUnreadable("locked.sbin");
  disk.addFailingFile("bad.srec", "S00600004844521B\nS20808200003040102C5\n", 4);
  disk.addFailingFile("bad.sbin",
                      sbinImage({sbinRecord(0x1000, filled(100, 0)),
                                 sbinRecord(0x82000, {3, 4, 1, 2})}),
                      50);
  const struct {
    const char* name;
    ReadResult result;
    const char* error;
  } cases[] = {
      {"missing.srec", ReadResult::kUnableToOpen, "no such file"},
      {"missing.sbin", ReadResult::kUnableToOpen, "no such file"},
      {"dir.srec", ReadResult::kUnableToOpen, "is a directory"},
      {"dir.sbin", ReadResult::kUnableToOpen, "is a directory"},
      {"locked.sbin", ReadResult::kUnableToOpen, "permission denied"},
      {"bad.srec", ReadResult::kUnableToRead, ""},
      {"bad.sbin", ReadResult::kUnableToRead, ""},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    const bool srec = name.compare(name.size() - 5, 5, ".srec") == 0;
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      const ImageRead read = srec ? readSrecImage(name, disk, detail)
                                  : readSbinImage(name, disk, detail);
      EXPECT_EQ(read.result, c.result) << name;
      EXPECT_EQ(read.error, c.error) << name;
      EXPECT_FALSE(read.version.valid) << name;
      EXPECT_FALSE(read.position.has_value()) << name;
    }
  }
  EXPECT_EQ(disk.openFiles(), 0);
}

}  // namespace
