// Builds S-record and Intel HEX lines and segmented binary images byte by
// byte, for tests.
#ifndef FWVER_TESTING_IMAGE_BUILDER_H_
#define FWVER_TESTING_IMAGE_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A well-formed S-record line (no line end) of `type` at `address`, with
// the count and checksum that its address and data call for.
std::string srecLine(int type, uint32_t address, const Bytes& data);

// A well-formed Intel HEX line (no line end) of `type` at `offset`, with
// the count and checksum that its data call for, in upper case.
std::string ihexLine(int type, uint16_t offset, const Bytes& data);

// One ".sbin" record: header and data. The bytes the format leaves
// uninterpreted are filled with `filler`.
std::string sbinRecord(uint32_t address, const Bytes& data, uint8_t filler = 0xEE);

// The header of a ".sbin" record that claims `dataLength` data bytes.
std::string sbinHeader(uint32_t address, uint32_t dataLength, uint8_t filler = 0xEE);

// A ".sbin" image: a lead-in, then the records.
std::string sbinImage(const std::vector<std::string>& records);

// `count` bytes of `value`.
Bytes filled(size_t count, uint8_t value);

// `prefix` followed by `tail`.
Bytes concat(Bytes prefix, const Bytes& tail);

#endif  // FWVER_TESTING_IMAGE_BUILDER_H_
