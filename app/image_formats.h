// The dispatch table: the image formats that fwver reads, each with the
// extensions that select it, its JSON kind and its reader. A new format is
// one reader in image/ and one row here.
#ifndef FWVER_APP_IMAGE_FORMATS_H_
#define FWVER_APP_IMAGE_FORMATS_H_

#include <string>
#include <string_view>

#include "image/image_read.h"
#include "image/record_position.h"

// One format of image.
struct ImageFormat {
  const char* kind;                // its JSON "kind"
  const char* extensions[4];       // that select it, with the dot; the rest null
  RecordPosition::Unit placement;  // how its records are placed: by line or offset
  ImageReader read;
};

// The format of a match by its extension, in any letter case; null for a
// name of no known format.
const ImageFormat* formatForName(std::string_view bareName);

// Why a match of no known format is not read: "unknown file type: only
// .srec, .sbin, ... files are read", every extension of the table.
std::string unknownTypeReason();

#endif  // FWVER_APP_IMAGE_FORMATS_H_
