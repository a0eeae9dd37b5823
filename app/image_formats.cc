#include "app/image_formats.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "image/bin/bin_image.h"
#include "image/bin/bin_memory.h"
#include "image/dfuse/dfuse_image.h"
#include "image/elf/elf_image.h"
#include "image/elf/elf_memory.h"
#include "image/ihex/ihex_image.h"
#include "image/ihex/ihex_memory.h"
#include "image/sbin/sbin_image.h"
#include "image/sbin/sbin_memory.h"
#include "image/srec/srec_image.h"
#include "image/srec/srec_memory.h"
#include "image/titxt/ti_txt_image.h"
#include "image/titxt/ti_txt_memory.h"
#include "image/uf2/uf2_image.h"
#include "image/uf2/uf2_memory.h"
#include "platform/extension.h"

namespace {

using Unit = RecordPosition::Unit;

// The usual names of each format: S-record as SEGGER, Renesas and
// Freescale tools write it (.s19 to .sx), Intel HEX from Xilinx (.mcs) and
// IAR's MSP430 tools (.a43), ELF as IAR, Keil and TI's compilers name it
// (.out).
constexpr ImageFormat kFormats[] = {
    {"srec", "S-record", {".srec", ".s19", ".s28", ".s37", ".mot", ".sx"}, Unit::kLine,
     readSrecImage, "S", srecMemory},
    {"sbin", "segmented binary", {".sbin"}, Unit::kOffset, readSbinImage, nullptr, sbinMemory},
    {"ihex", "Intel HEX", {".hex", ".ihex", ".ihx", ".mcs", ".a43"}, Unit::kLine, readIhexImage,
     ":", ihexMemory},
    {"elf", "ELF", {".elf", ".axf", ".out"}, Unit::kOffset, readElfImage, "\x7F" "ELF",
     elfMemory},
    {"bin", "raw binary", {".bin"}, Unit::kOffset, readBinImage, nullptr, binMemory},
    // UF2's first block starts with its two magic numbers, 0x0A324655 and
    // 0x9E5D5157, little-endian.
    {"uf2", "UF2", {".uf2"}, Unit::kOffset, readUf2Image, "UF2\nWQ]\x9E", uf2Memory},
    {"dfuse", "DfuSe", {".dfu"}, Unit::kOffset, readDfuseImage, "DfuSe", dfuseMemory},
    // No extension selects it: ".txt" names too many other files.
    {"ti-txt", "TI-TXT", {}, Unit::kLine, readTiTxtImage, nullptr, tiTxtMemory},
};

// `items` joined as a sentence lists them: "a, b and c", or with
// `last` "or": "a, b or c".
std::string listed(const std::vector<std::string_view>& items, const char* last = "and") {
  std::string list;
  for (size_t i = 0; i < items.size(); ++i) {
    list += i == 0 ? "" : i + 1 == items.size() ? std::string(" ") + last + " " : ", ";
    list += items[i];
  }
  return list;
}

}  // namespace

FormatTable imageFormats() { return {std::begin(kFormats), std::end(kFormats)}; }

const ImageFormat* formatForName(std::string_view bareName) {
  const std::string_view extension = findExtension(bareName);
  for (const ImageFormat& format : kFormats) {
    for (const std::string_view known : format.extensions) {
      if (!known.empty() && equalsIgnoringAsciiCase(extension, known)) return &format;
    }
  }
  return nullptr;
}

const ImageFormat* formatOfKind(std::string_view kind) {
  for (const ImageFormat& format : kFormats) {
    if (kind == format.kind) return &format;
  }
  return nullptr;
}

const ImageFormat* formatForHead(const uint8_t* head, size_t size) {
  for (const ImageFormat& format : kFormats) {
    if (format.magic == nullptr) continue;
    const size_t length = std::strlen(format.magic);
    if (size >= length && std::memcmp(head, format.magic, length) == 0) return &format;
  }
  return nullptr;
}

std::string kindList() {
  std::vector<std::string_view> kinds;
  for (const ImageFormat& format : kFormats) kinds.push_back(format.kind);
  return listed(kinds);
}

std::string standardInputTypeReason(bool empty) {
  std::vector<std::string_view> told, all;
  for (const ImageFormat& format : kFormats) {
    if (format.magic != nullptr) told.push_back(format.kind);
    all.push_back(format.kind);
  }
  const std::string what =
      empty ? "standard input is empty"
            : "the first bytes of standard input tell no format (" + listed(told, "or") + ")";
  return "unknown file type: " + what + "; name its format with --type " + listed(all, "or");
}

std::string unknownTypeReason() {
  std::vector<std::string_view> all;
  for (const ImageFormat& format : kFormats) {
    for (const std::string_view known : format.extensions) {
      if (!known.empty()) all.push_back(known);
    }
  }
  return "unknown file type: only " + listed(all) + " files are read";
}
