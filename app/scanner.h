// The scanner contract: what the entry point calls to read one image file.
#ifndef FWVER_APP_SCANNER_H_
#define FWVER_APP_SCANNER_H_

#include <string>
#include <string_view>

#include "app/outcome.h"

class Disk;

// Reads the file `name` and tells what it came to: its version, or that it
// has none or could not be read. Writes nothing; the run reports it.
using Scanner = Outcome (*)(const std::string& name, Disk& disk, Detail detail);

// A reader of one kind of image.
struct ImageReader {
  ImageKind kind;
  Scanner scanner;
};

// The reader for a name by its extension, ".srec" or ".sbin" in any letter
// case; kind kNone and a null scanner for any other name.
ImageReader readerForName(std::string_view bareName);

#endif  // FWVER_APP_SCANNER_H_
