/*
 * Turns addresses and data into the exact text or bytes of image files. Both line builders first
 * collect a record's raw bytes, count and address included, then sum them for the checksum and
 * print everything as hex, so the checksum covers just what the line shows before it. The binary
 * builders append raw little-endian fields instead, and joining records does not look into them,
 * so damaged ones pass through unchanged.
 */
#include "testing/image_builder.h"

#include <cstdio>

#include "image/srec/srecord_line.h"

namespace {

int addressBytesOf(int type) {
  for (const SRecordAddressSize& row : sRecordAddressSizes) {
    if (row.type == type) return row.addressBytes;
  }
  return 2;  // a type without a row: written like S1, for damaged lines
}

void appendLittleEndian32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// Appends `b` as two upper-case hex digits: a table, since the fault suite
// writes images of millions of bytes this way.
void appendHex(std::string* out, uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  out->push_back(kDigits[b >> 4]);
  out->push_back(kDigits[b & 0xF]);
}

}  // namespace

std::string srecLine(int type, uint32_t address, const Bytes& data) {
  const int addressBytes = addressBytesOf(type);
  Bytes body;
  // The count takes in the address, the data and the checksum byte: a 2-byte address with 16 data
  // bytes gives 19, printed as 13. It is a single byte, so a 2-byte address leaves room for 252
  // data bytes.
  body.push_back(static_cast<uint8_t>(addressBytes + data.size() + 1));
  for (int i = addressBytes - 1; i >= 0; --i) {
    body.push_back(static_cast<uint8_t>(address >> (8 * i)));
  }
  body.insert(body.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : body) sum += b;
  body.push_back(static_cast<uint8_t>(0xFF - (sum & 0xFF)));
  std::string line = "S" + std::to_string(type);
  line.reserve(line.size() + 2 * body.size());
  for (uint8_t b : body) appendHex(&line, b);
  return line;
}

// 14 bytes: 2 of filler, the address, the length, 4 of filler.
std::string sbinHeader(uint32_t address, uint32_t dataLength, uint8_t filler) {
  std::string header(2, static_cast<char>(filler));
  appendLittleEndian32(&header, address);
  appendLittleEndian32(&header, dataLength);
  header.append(4, static_cast<char>(filler));
  return header;
}

std::string sbinRecord(uint32_t address, const Bytes& data, uint8_t filler) {
  return sbinHeader(address, static_cast<uint32_t>(data.size()), filler) +
         std::string(data.begin(), data.end());
}

std::string sbinImage(const std::vector<std::string>& records) {
  std::string image = "\xA5\x5A";
  for (const std::string& record : records) image += record;
  return image;
}

Bytes filled(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes concat(Bytes prefix, const Bytes& tail) {
  prefix.insert(prefix.end(), tail.begin(), tail.end());
  return prefix;
}

std::string ihexLine(int type, uint16_t offset, const Bytes& data) {
  Bytes bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                 static_cast<uint8_t>(offset), static_cast<uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  // The two's complement, so that all bytes of the line add up to 0 modulo 256: 00 00 00 01 sums
  // to 1 and gets FF. A low sum byte of 0 gives 0x100, which the cast turns into 00.
  bytes.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
  std::string line = ":";
  for (uint8_t b : bytes) appendHex(&line, b);
  return line;
}
