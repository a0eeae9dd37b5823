#include "app/scanner.h"

#include "image/sbin_image.h"
#include "image/srec_image.h"
#include "platform/extension.h"

ImageReader readerForName(std::string_view bareName) {
  const std::string_view extension = findExtension(bareName);
  if (equalsIgnoringAsciiCase(extension, ".srec")) {
    return {ImageKind::kSrec, readSrecImage};
  }
  if (equalsIgnoringAsciiCase(extension, ".sbin")) {
    return {ImageKind::kSbin, readSbinImage};
  }
  return {ImageKind::kNone, nullptr};
}
