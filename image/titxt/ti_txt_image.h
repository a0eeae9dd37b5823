// Finds the version in a TI-TXT image (MSP430 tools, srec_cat -ti-txt):
// text whose "@ADDR" lines start sections, whose other lines hold hex
// bytes separated by spaces, and whose "q" line ends it.
#ifndef FWVER_IMAGE_TITXT_TI_TXT_IMAGE_H_
#define FWVER_IMAGE_TITXT_TI_TXT_IMAGE_H_

#include <cstddef>
#include <string>

#include "image/image_read.h"

class File;

// Reads the text of the file `name` a large block at a time and tells the
// version of the first section that carries it, with its "@" line's
// number; read by address, the sections fill the version fields. A line
// that is neither an address, bytes nor "q" ends the reading.
ImageRead readTiTxtImage(const std::string& name, Disk& disk, const ReadRequest& request);

// The same on the open `file`, read `blockSize` bytes at a time.
ImageRead findTiTxtVersion(File& file, const std::string& name, const ReadRequest& request,
                           size_t blockSize);

#endif  // FWVER_IMAGE_TITXT_TI_TXT_IMAGE_H_
