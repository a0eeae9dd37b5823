#include "image/open_image.h"

#include <string>

#include "platform/disk.h"

std::unique_ptr<File> openImage(Disk& disk, const std::string& name, ImageRead* read) {
  std::unique_ptr<File> file = disk.openForRead(name, &read->error);
  if (!file) read->result = ReadResult::kUnableToOpen;
  return file;
}

void endImageRead(ReadEnd end, const File& file, uint64_t readTo, ImageRead* read) {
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
      return;
    case ReadEnd::kShrank:
      *read = ImageRead();
      read->result = ReadResult::kShrank;
      read->error = "the file shrank while it was read (" + std::to_string(readTo) + " of " +
                    std::to_string(file.size()) + " bytes)";
      return;
  }
}
