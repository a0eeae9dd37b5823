// The CRC-32 of a DFU suffix: the reflected CRC-32 (polynomial 0xEDB88320)
// from 0xFFFFFFFF, without the final inversion, over every byte of the file
// but the CRC's own four.
#ifndef FWVER_IMAGE_DFUSE_DFU_CRC_H_
#define FWVER_IMAGE_DFUSE_DFU_CRC_H_

#include <cstddef>
#include <cstdint>

// Where a DFU CRC starts, before any byte.
constexpr uint32_t kDfuCrcStart = 0xFFFFFFFF;

// The CRC `crc` carried on over the `size` bytes at `data`, by zlib.
uint32_t dfuCrc(uint32_t crc, const uint8_t* data, size_t size);

#endif  // FWVER_IMAGE_DFUSE_DFU_CRC_H_
