// Builds UF2, DfuSe and TI-TXT images byte by byte from their published
// layouts, for tests, fuzz seeds and the benchmark.
#ifndef FWVER_TESTING_CONTAINER_BUILDER_H_
#define FWVER_TESTING_CONTAINER_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "testing/image_builder.h"

// The family IDs of two boards, as UF2 files name them.
constexpr uint32_t kRp2040Family = 0xE48BFF56;
constexpr uint32_t kNrf52840Family = 0xADA52840;

// One UF2 block: its payload (at most 476 bytes) at `address`.
struct Uf2Block {
  uint32_t address;
  Bytes payload;
  uint32_t flags = 0x2000;  // a family ID present
  uint32_t family = kRp2040Family;
};

// The 512 bytes of `block`, number `number` of `count`.
std::string uf2BlockBytes(const Uf2Block& block, uint32_t number, uint32_t count);

// A UF2 image of `blocks`, numbered in order.
std::string uf2Image(const std::vector<Uf2Block>& blocks);

// `data` cut into UF2 blocks of `payload` bytes from `address` on, of one
// family.
std::vector<Uf2Block> uf2BlocksOf(uint32_t address, const Bytes& data, uint32_t family,
                                  size_t payload = 256);

// One element of a DfuSe target: its bytes at its address.
struct DfuseElement {
  uint32_t address;
  Bytes data;
};

// One target of a DfuSe image: its alternate setting, its name (none when
// empty) and its elements.
struct DfuseTarget {
  uint8_t alternate = 0;
  std::string name = "Internal Flash";
  std::vector<DfuseElement> elements;
};

// The DfuSe prefix and targets of `targets`, without the DFU suffix.
std::string dfuseBody(const std::vector<DfuseTarget>& targets);

// `body` with a DFU suffix (STMicroelectronics' IDs, bcdDFU 0x011A) and
// its CRC, computed here bit by bit.
std::string withDfuSuffix(const std::string& body);

// A whole DfuSe file of `targets`.
std::string dfuseImage(const std::vector<DfuseTarget>& targets);

// One section of a TI-TXT image: its bytes from its address on.
struct TiTxtSection {
  uint32_t address;
  Bytes data;
};

// A TI-TXT image of `sections`, `perLine` bytes a line, as srec_cat writes
// it: "@ADDR" lines of upper-case hex, bytes apart, then "q".
std::string tiTxtImage(const std::vector<TiTxtSection>& sections, size_t perLine = 16);

#endif  // FWVER_TESTING_CONTAINER_BUILDER_H_
