/*
 * Opens the file and passes it to the line search; if opening fails, `read` returns as openImage
 * left it.
 */
#include "image/srec/srec_image.h"

#include <memory>

#include "image/open_image.h"
#include "image/srec/srec_version_line.h"
#include "platform/disk.h"

ImageRead readSrecImage(const std::string& name, Disk& disk, const ReadRequest& request) {
  ImageRead read;
  std::unique_ptr<File> file = openImage(disk, name, &read);
  if (!file) return read;
  return findSrecVersionLine(*file, name, request);
}
