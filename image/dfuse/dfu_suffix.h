// The DFU suffix, the last 16 bytes of a DFU file:
//   +0  2 bytes  bcdDevice, little-endian
//   +2  2 bytes  idProduct
//   +4  2 bytes  idVendor
//   +6  2 bytes  bcdDFU (0x011A for DfuSe)
//   +8  3 bytes  'U', 'F', 'D'
//   +11 1 byte   bLength, 16
//   +12 4 bytes  dwCRC, little-endian: dfuCrc of every byte before it
#ifndef FWVER_IMAGE_DFUSE_DFU_SUFFIX_H_
#define FWVER_IMAGE_DFUSE_DFU_SUFFIX_H_

#include <cstdint>
#include <optional>
#include <string>

#include "image/missed_version.h"
#include "read/read_end.h"

class File;

constexpr uint64_t kDfuSuffixSize = 16;

// Checks that `file` ends in a DFU suffix, by its tag and length; its CRC
// is checked by the pass that reads the file (dfu_crc_pass.h). None when
// it holds; else kEnd with the reason in `*fault`, or, when the read
// failed (kError) or fell short (kShrank), where it ended in `*readTo`.
std::optional<ReadEnd> checkDfuSuffixTag(File& file, FormatFault* fault, uint64_t* readTo);

// Why a file whose suffix stores the CRC `stored` but whose bytes give
// `computed` is refused.
std::string dfuCrcFault(uint32_t stored, uint32_t computed);

#endif  // FWVER_IMAGE_DFUSE_DFU_SUFFIX_H_
