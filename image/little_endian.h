// Little-endian fields of the binary images, read from their bytes.
#ifndef FWVER_IMAGE_LITTLE_ENDIAN_H_
#define FWVER_IMAGE_LITTLE_ENDIAN_H_

#include <cstdint>

inline uint16_t littleEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t littleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

#endif  // FWVER_IMAGE_LITTLE_ENDIAN_H_
