/*
 * Runs a reader twice over the same in-memory file, once per level of detail, checks that both
 * runs agree and leave no file open, and words the result as one line.
 */
#include "testing/read_outcome.h"

#include <gtest/gtest.h>

#include "image/missed_version.h"
#include "platform/memory_disk.h"

std::string readOutcome(ImageReader reader, const std::string& content,
                        const ReadRequest& request) {
  MemoryDisk disk;
  disk.addFile("f", content);
  ReadRequest plain = request;
  plain.detail = Detail::kVersion;
  ReadRequest explained = request;
  explained.detail = Detail::kExplained;
  const ImageRead fast = reader("f", disk, plain);
  // Only this run supplies the position, the missed notes and the error below; the plain run
  // serves for comparison alone.
  const ImageRead read = reader("f", disk, explained);
  EXPECT_EQ(disk.openFiles(), 0);
  EXPECT_EQ(fast.result, read.result);
  EXPECT_EQ(fast.version.valid ? fast.version.versionText() : "none",
            read.version.valid ? read.version.versionText() : "none");
  switch (read.result) {
    case ReadResult::kVersion:
      return read.version.versionText() + " at " + placeText(*read.position);
    case ReadResult::kNoVersion:
      return "none: " + noVersionReason(read.missed, request.locations());
    case ReadResult::kUnableToRead:
      return "unable to read";
    default:
      return "unable to open or shrank: " + read.error;
  }
}
