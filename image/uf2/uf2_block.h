// One 512-byte UF2 block, all numbers little-endian:
//   +0   4 bytes  start magic 0x0A324655
//   +4   4 bytes  start magic 0x9E5D5157
//   +8   4 bytes  flags (0x1: not main flash; 0x2000: +28 is a family ID)
//   +12  4 bytes  target address
//   +16  4 bytes  payload size, at most 476
//   +20  4 bytes  block number; +24 4 bytes: block count
//   +28  4 bytes  family ID, file size or 0, by the flags
//   +32  476 bytes  payload (its first `payload size` bytes count)
//   +508 4 bytes  end magic 0x0AB16F30
#ifndef FWVER_IMAGE_UF2_UF2_BLOCK_H_
#define FWVER_IMAGE_UF2_UF2_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/little_endian.h"
#include "version/version_locations.h"

constexpr size_t kUf2BlockSize = 512;
constexpr uint32_t kUf2StartMagic0 = 0x0A324655;
constexpr uint32_t kUf2StartMagic1 = 0x9E5D5157;
constexpr uint32_t kUf2EndMagic = 0x0AB16F30;
constexpr uint32_t kUf2MostPayload = 476;
constexpr size_t kUf2PayloadAt = 32;

inline uint32_t uf2Address(const uint8_t* b) { return littleEndian32(b + 12); }
inline uint32_t uf2PayloadSize(const uint8_t* b) { return littleEndian32(b + 16); }

// Whether the 512 bytes at `b` are a UF2 block: its magics, and a payload
// that fits.
inline bool isUf2Block(const uint8_t* b) {
  return littleEndian32(b) == kUf2StartMagic0 && littleEndian32(b + 4) == kUf2StartMagic1 &&
         littleEndian32(b + 508) == kUf2EndMagic && uf2PayloadSize(b) <= kUf2MostPayload;
}

// Why the 512 bytes at `b`, block `index` of the file at `offset`, are no
// UF2 block.
std::string uf2BlockFault(const uint8_t* b, uint64_t index, uint64_t offset);

// Whether a walk takes block `b` as a record: one for main flash and, read
// for one family, one that names it.
inline bool countsAsRecord(const uint8_t* b, const std::optional<uint32_t>& family) {
  const uint32_t flags = littleEndian32(b + 8);
  if (flags & 0x1) return false;
  return !family || ((flags & 0x2000) && littleEndian32(b + 28) == *family);
}

// The addresses where a record can matter to a reading at a set of
// locations: those of the locations and of their version fields. A record
// wholly outside them starts at no location, covers none and holds no
// byte of a field.
struct AddressSpan {
  uint64_t from = UINT64_MAX;
  uint64_t to = 0;

  explicit AddressSpan(const LocationSet& set);
  // Whether a record of `length` bytes at `address` reaches into the span;
  // one without bytes counts as one byte, where it starts.
  bool reaches(uint64_t address, uint64_t length) const {
    return address < to && address + (length == 0 ? 1 : length) > from;
  }
};

#endif  // FWVER_IMAGE_UF2_UF2_BLOCK_H_
