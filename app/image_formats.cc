#include "app/image_formats.h"

#include "image/elf/elf_image.h"
#include "image/ihex/ihex_image.h"
#include "image/sbin/sbin_image.h"
#include "image/srec/srec_image.h"
#include "platform/extension.h"

namespace {

constexpr ImageFormat kFormats[] = {
    {".srec", ImageKind::kSrec, readSrecImage},
    {".sbin", ImageKind::kSbin, readSbinImage},
    {".hex", ImageKind::kIhex, readIhexImage},
    {".ihex", ImageKind::kIhex, readIhexImage},
    {".ihx", ImageKind::kIhex, readIhexImage},
    {".elf", ImageKind::kElf, readElfImage},
    {".axf", ImageKind::kElf, readElfImage},
};

}  // namespace

const ImageFormat* formatForName(std::string_view bareName) {
  const std::string_view extension = findExtension(bareName);
  for (const ImageFormat& format : kFormats) {
    if (equalsIgnoringAsciiCase(extension, format.extension)) return &format;
  }
  return nullptr;
}

std::string unknownTypeReason() {
  std::string list;
  const size_t count = sizeof kFormats / sizeof kFormats[0];
  for (size_t i = 0; i < count; ++i) {
    list += i == 0 ? "" : i + 1 == count ? " and " : ", ";
    list += kFormats[i].extension;
  }
  return "unknown file type: only " + list + " files are read";
}
