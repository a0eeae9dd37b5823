#include "app/image_formats.h"

#include "image/sbin_image.h"
#include "image/srec_image.h"
#include "platform/extension.h"

namespace {

constexpr ImageFormat kFormats[] = {
    {".srec", ImageKind::kSrec, readSrecImage},
    {".sbin", ImageKind::kSbin, readSbinImage},
};

}  // namespace

const ImageFormat* formatForName(std::string_view bareName) {
  const std::string_view extension = findExtension(bareName);
  for (const ImageFormat& format : kFormats) {
    if (equalsIgnoringAsciiCase(extension, format.extension)) return &format;
  }
  return nullptr;
}
