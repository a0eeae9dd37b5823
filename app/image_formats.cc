#include "app/image_formats.h"

#include <vector>

#include "image/bin/bin_image.h"
#include "image/dfuse/dfuse_image.h"
#include "image/elf/elf_image.h"
#include "image/ihex/ihex_image.h"
#include "image/sbin/sbin_image.h"
#include "image/srec/srec_image.h"
#include "image/titxt/ti_txt_image.h"
#include "image/uf2/uf2_image.h"
#include "platform/extension.h"

namespace {

using Unit = RecordPosition::Unit;

constexpr ImageFormat kFormats[] = {
    {"srec", {".srec"}, Unit::kLine, readSrecImage},
    {"sbin", {".sbin"}, Unit::kOffset, readSbinImage},
    {"ihex", {".hex", ".ihex", ".ihx"}, Unit::kLine, readIhexImage},
    {"elf", {".elf", ".axf"}, Unit::kOffset, readElfImage},
    {"bin", {".bin"}, Unit::kOffset, readBinImage},
    {"uf2", {".uf2"}, Unit::kOffset, readUf2Image},
    {"dfuse", {".dfu"}, Unit::kOffset, readDfuseImage},
    // No extension selects it: ".txt" names too many other files.
    {"ti-txt", {}, Unit::kLine, readTiTxtImage},
};

}  // namespace

const ImageFormat* formatForName(std::string_view bareName) {
  const std::string_view extension = findExtension(bareName);
  for (const ImageFormat& format : kFormats) {
    for (const char* known : format.extensions) {
      if (known != nullptr && equalsIgnoringAsciiCase(extension, known)) return &format;
    }
  }
  return nullptr;
}

std::string unknownTypeReason() {
  std::vector<const char*> all;
  for (const ImageFormat& format : kFormats) {
    for (const char* known : format.extensions) {
      if (known != nullptr) all.push_back(known);
    }
  }
  std::string list;
  for (size_t i = 0; i < all.size(); ++i) {
    list += i == 0 ? "" : i + 1 == all.size() ? " and " : ", ";
    list += all[i];
  }
  return "unknown file type: only " + list + " files are read";
}
