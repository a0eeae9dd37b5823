// The scanner contract: what the entry point calls to read one image file.
#ifndef FWVER_APP_SCANNER_H_
#define FWVER_APP_SCANNER_H_

#include <ostream>
#include <string>
#include <string_view>

#include "version/version_class.h"

class Disk;

// Reads the file `name` and returns its version, valid when one was found.
// Writes its own complaint to `out` when the file cannot be read.
using Scanner = VersionClass (*)(const std::string& name, Disk& disk,
                                 std::ostream& out);

// The scanner for a name by its extension, ".srec" or ".sbin" in any letter
// case; null for any other name.
Scanner scannerForName(std::string_view bareName);

#endif  // FWVER_APP_SCANNER_H_
