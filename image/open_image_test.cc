// Files that the image readers cannot open or read: the outcome and its
// reason, and no file left open.
#include "image/open_image.h"

#include <gtest/gtest.h>

#include "image/sbin_image.h"
#include "image/srec_image.h"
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
  const char kReadFailed[] = "reading the file failed after it was opened";
  const struct {
    const char* name;
    OutcomeKind kind;
    const char* reason;
  } cases[] = {
      {"missing.srec", OutcomeKind::kUnableToOpen, "no such file"},
      {"missing.sbin", OutcomeKind::kUnableToOpen, "no such file"},
      {"dir.srec", OutcomeKind::kUnableToOpen, "is a directory"},
      {"dir.sbin", OutcomeKind::kUnableToOpen, "is a directory"},
      {"locked.sbin", OutcomeKind::kUnableToOpen, "permission denied"},
      {"bad.srec", OutcomeKind::kUnableToRead, kReadFailed},
      {"bad.sbin", OutcomeKind::kUnableToRead, kReadFailed},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    const bool srec = name.compare(name.size() - 5, 5, ".srec") == 0;
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      const Outcome outcome = srec ? readSrecImage(name, disk, detail)
                                   : readSbinImage(name, disk, detail);
      EXPECT_EQ(outcome.kind, c.kind) << name;
      EXPECT_EQ(outcome.reason, c.reason) << name;
      EXPECT_EQ(outcome.image, srec ? ImageKind::kSrec : ImageKind::kSbin) << name;
      EXPECT_FALSE(outcome.version.valid) << name;
    }
  }
  EXPECT_EQ(disk.openFiles(), 0);
}

}  // namespace
