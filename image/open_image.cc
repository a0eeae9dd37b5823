#include "image/open_image.h"

#include <string>

#include "platform/disk.h"

std::unique_ptr<File> openImage(Disk& disk, const std::string& name, ImageRead* read) {
  std::unique_ptr<File> file = disk.openForRead(name, &read->error);
  if (!file) read->result = ReadResult::kUnableToOpen;
  return file;
}

uint64_t heldBytes(File& file, uint64_t readTo) {
  uint8_t byte;
  if (readTo == 0 || file.readAt(readTo - 1, &byte, 1) == 1) return readTo;
  // The end lies in [low, high]: the byte before `high` is gone.
  uint64_t low = 0, high = readTo - 1;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    if (file.readAt(middle, &byte, 1) == 1) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

namespace {

// How a reading that came to its end without a version ends: kEnd while
// the file still holds the last byte it had at its open; else kShrank, or
// kError when that byte cannot be read. Threads that read ahead can meet a
// cut of the file midway, and a read beside a cut can give bytes of
// neither length (the cut's page zeroed, the pages after it not yet
// dropped): a reading that went by such bytes read what no file held, and
// ends as one that met the cut itself does.
ReadEnd checkedEnd(File& file) {
  if (file.size() == 0) return ReadEnd::kEnd;
  uint8_t byte;
  const int64_t n = file.readAt(file.size() - 1, &byte, 1);
  return n < 0 ? ReadEnd::kError : n == 0 ? ReadEnd::kShrank : ReadEnd::kEnd;
}

}  // namespace

void endImageRead(ReadEnd end, File& file, uint64_t readTo, ImageRead* read) {
  if (end == ReadEnd::kEnd) {
    end = checkedEnd(file);
    if (end == ReadEnd::kShrank) readTo = file.size();
  }
  switch (end) {
    case ReadEnd::kStopped:
      read->result = ReadResult::kVersion;
      return;
    case ReadEnd::kEnd:
      read->result = ReadResult::kNoVersion;
      return;
    case ReadEnd::kError:
      *read = ImageRead();
      read->result = ReadResult::kUnableToRead;
      read->error = file.readFailure();
      return;
    case ReadEnd::kShrank:
      *read = ImageRead();
      read->result = ReadResult::kShrank;
      read->error = "the file shrank while it was read (" +
                    std::to_string(heldBytes(file, readTo)) + " of " +
                    std::to_string(file.size()) + " bytes)";
      return;
  }
}
