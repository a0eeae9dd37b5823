#include "image/uf2/uf2_block.h"

#include <algorithm>

std::string uf2BlockFault(const uint8_t* b, uint64_t index, uint64_t offset) {
  const std::string block =
      "block " + std::to_string(index) + " (offset " + std::to_string(offset) + ")";
  if (littleEndian32(b) != kUf2StartMagic0 || littleEndian32(b + 4) != kUf2StartMagic1) {
    return block + " does not start with the UF2 magic numbers";
  }
  if (littleEndian32(b + 508) != kUf2EndMagic) {
    return block + " does not end with the UF2 end magic number";
  }
  return block + " claims " + std::to_string(uf2PayloadSize(b)) +
         " payload bytes; a UF2 block holds at most 476";
}

AddressSpan::AddressSpan(const LocationSet& set) {
  for (const VersionLocation& location : set.locations) {
    const uint64_t field = uint64_t{location.targetAddress} + location.versionOffset;
    from = std::min({from, uint64_t{location.targetAddress}, field});
    to = std::max({to, uint64_t{location.targetAddress} + 1, field + location.layout.size});
  }
}
