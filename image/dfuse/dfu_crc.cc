#include "image/dfuse/dfu_crc.h"

#include <zlib.h>

// zlib's crc32 is the same CRC with the value inverted on the way in and on
// the way out: inverting around it carries on a DFU CRC. crc32_z takes a
// size_t length, so any size goes in one call.
uint32_t dfuCrc(uint32_t crc, const uint8_t* data, size_t size) {
  return ~static_cast<uint32_t>(crc32_z(~crc, data, size));
}
