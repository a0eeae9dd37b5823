#include "image/srecord_line.h"

namespace {

using srecord_internal::kHexDigits;

// The number of address bytes of `type`, or 0 when it has no row.
uint32_t addressBytesOf(int32_t type) {
  for (const SRecordAddressSize& row : sRecordAddressSizes) {
    if (row.type == type) return row.addressBytes;
  }
  return 0;
}

}  // namespace

uint32_t hexValue(std::string_view line, size_t position, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = position + i;
    const uint8_t digit =
        at < line.size() ? kHexDigits[static_cast<unsigned char>(line[at])] : 0xFF;
    if (digit == 0xFF) return 0;
    value = value * 16 + digit;
  }
  return value;
}

bool decodeSRecordLine(SRecordLine& record, std::string_view line) {
  if (line.empty() || line[0] != 'S') return false;
  record.type = static_cast<int32_t>(hexValue(line, 1, 1));
  record.byteCount = static_cast<int32_t>(hexValue(line, 2, 2));
  uint32_t sum = static_cast<uint32_t>(record.byteCount);
  const uint32_t addressBytes = addressBytesOf(record.type);
  if (addressBytes == 0) return false;
  if (record.byteCount < static_cast<int32_t>(addressBytes + 1)) return false;
  record.address = hexValue(line, 4, 2 * addressBytes);
  for (uint32_t i = 0; i < addressBytes; ++i) {
    sum += hexValue(line, 4 + 2 * i, 2);
  }
  record.dataLength = record.byteCount - static_cast<int32_t>(addressBytes) - 1;
  const size_t dataStart = 4 + 2 * addressBytes;
  for (int32_t j = 0; j < record.dataLength; ++j) {
    const uint32_t byte = hexValue(line, dataStart + 2 * j, 2);
    record.data[j] = static_cast<uint8_t>(byte);
    sum += byte;
  }
  record.checksum = static_cast<int32_t>(
      hexValue(line, dataStart + 2 * record.dataLength, 2));
  return (record.checksum & 0xFF) == (0xFF - (sum & 0xFF));
}
