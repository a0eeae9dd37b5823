// The dispatch table: the image formats that fwver reads, each with the
// extensions that select it, its JSON kind, its name and its reader. A new
// format is one reader in image/ and one row here (doc/design.md lists the
// rest: its fuzz target and its documents).
#ifndef FWVER_APP_IMAGE_FORMATS_H_
#define FWVER_APP_IMAGE_FORMATS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/image_memory.h"
#include "image/image_read.h"
#include "image/record_position.h"

// One format of image.
struct ImageFormat {
  const char* kind;                // its JSON "kind", and --type's name for it
  const char* name;                // its name in --help and the documents
  std::string_view extensions[8];  // that select it, with the dot; the rest empty
  RecordPosition::Unit placement;  // how its records are placed: by line or offset
  ImageReader read;
  // The first bytes that tell an image of the format on standard input;
  // null for a format that has none, which only --type names there.
  const char* magic = nullptr;
  // Lays out the image's memory for --scan: its records as a reading by
  // address takes them.
  MemoryWalk memory = nullptr;
};

// The rows of the format table, in its order: the one place where a
// format is named. --help, the documents and the fuzz targets are checked
// against it (doc/format_table_doc_test.cc).
struct FormatTable {
  const ImageFormat* first;
  const ImageFormat* last;
  const ImageFormat* begin() const { return first; }
  const ImageFormat* end() const { return last; }
};
FormatTable imageFormats();

// The format of a match by its extension, in any letter case; null for a
// name of no known format.
const ImageFormat* formatForName(std::string_view bareName);

// The format whose kind is `kind`, exactly; null for none.
const ImageFormat* formatOfKind(std::string_view kind);

// The format whose magic the `size` bytes at `head` start with; null for
// none.
const ImageFormat* formatForHead(const uint8_t* head, size_t size);

// Every kind of the table, "srec, sbin, ... and bin".
std::string kindList();

// Why standard input of no format that its first bytes tell is not read
// (`empty`: it holds no byte): the kinds that those bytes tell, and every
// kind that --type names.
std::string standardInputTypeReason(bool empty);

// Why a match of no known format is not read: "unknown file type: only
// .srec, .sbin, ... files are read", every extension of the table.
std::string unknownTypeReason();

#endif  // FWVER_APP_IMAGE_FORMATS_H_
