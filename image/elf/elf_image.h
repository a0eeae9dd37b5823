// Finds the version in an ELF image (".elf", ".axf"), the linker's output.
#ifndef FWVER_IMAGE_ELF_ELF_IMAGE_H_
#define FWVER_IMAGE_ELF_ELF_IMAGE_H_

#include <string>

#include "image/image_read.h"

class File;

// Reads the tables of the file `name` and tells the version of the first
// record that carries it, in load-address order (ties in table order): the
// sections that occupy memory and have bytes in the file, each at its load
// address as binutils places it; in a file without section headers, the
// loadable segments with bytes in the file, at their physical addresses.
// Gives the offset of the record's bytes and the section's name;
// explained, also the near misses of a file without one.
ImageRead readElfImage(const std::string& name, Disk& disk, const ReadRequest& request);

// The same on the open `file`. The result is kVersion, kNoVersion,
// kUnableToRead or kShrank.
ImageRead readElfFile(File& file, const std::string& name, const ReadRequest& request);

#endif  // FWVER_IMAGE_ELF_ELF_IMAGE_H_
