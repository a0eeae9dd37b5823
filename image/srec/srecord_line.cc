/*
 * Turns the text of an S-record line into its type, count, address, data and checksum, or into a
 * verdict that says where reading stopped. The type digit picks the address width from one table,
 * and that width sets where the data begins, while the count sets where the checksum stands.
 * Decoding checks each stretch of digits before converting it, so a refused line keeps the fields
 * read before the fault. The quick look applies the same tests by summing digit pairs and stores
 * nothing.
 */
#include "image/srec/srecord_line.h"

#include <algorithm>

#include "image/hex_byte_sum.h"
#include "image/hex_digits.h"

namespace {

// The number of address bytes of `type`, or 0 when it has no row.
uint32_t addressBytesOf(int32_t type) {
  for (const SRecordAddressSize& row : sRecordAddressSizes) {
    if (row.type == type) return row.addressBytes;
  }
  return 0;
}

using hex_digits::byteAt;
using hex_digits::digitAt;

}  // namespace

uint32_t hexValue(std::string_view line, size_t position, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = position + i;
    const uint8_t digit = at < line.size() ? digitAt(line, at) : 0xFF;
    if (digit == 0xFF) return 0;
    // Unsigned arithmetic drops the high bits, so nine digits keep the value of the last eight.
    value = value * 16 + digit;
  }
  return value;
}

LineVerdict decodeSRecordLine(SRecordLine& record, std::string_view line) {
  if (line.empty() || line[0] != 'S') return {LineFault::kNotRecord, 0};
  if (LineVerdict head = checkHexDigits(line, 1, 4); !head) return head;
  record.type = digitAt(line, 1);
  record.byteCount = static_cast<int32_t>(byteAt(line, 2));
  const uint32_t addressBytes = addressBytesOf(record.type);
  if (addressBytes == 0) return {LineFault::kUnknownType, 1};
  // The count covers the address, the data and the checksum, so an S1 line needs at least 2 + 1 =
  // 3.
  if (record.byteCount < static_cast<int32_t>(addressBytes + 1)) {
    return {LineFault::kShortCount, 2};
  }
  const size_t dataStart = 4 + 2 * addressBytes;
  if (LineVerdict address = checkHexDigits(line, 4, dataStart); !address) return address;
  uint32_t sum = static_cast<uint32_t>(record.byteCount);
  for (size_t at = 4; at < dataStart; at += 2) {
    const uint32_t byte = byteAt(line, at);
    // Shifts onto what the field already holds, hence the need for a reset record.
    record.address = record.address << 8 | byte;
    sum += byte;
  }
  // Counted bytes start at character 4 and the checksum is the last of them: a count of 5 puts it
  // at 12.
  const size_t checksumAt = 2 + 2 * static_cast<size_t>(record.byteCount);
  LineVerdict verdict = checkHexDigits(line, dataStart, checksumAt + 2);
  // Set before the return, so a fault in the data or checksum still reports the address as read.
  verdict.addressRead = true;
  if (!verdict) return verdict;
  // At most 255 - 2 - 1 = 252, which fits the 256-byte array.
  record.dataLength = record.byteCount - static_cast<int32_t>(addressBytes) - 1;
  for (int32_t j = 0; j < record.dataLength; ++j) {
    const uint32_t byte = byteAt(line, dataStart + 2 * static_cast<size_t>(j));
    record.data[j] = static_cast<uint8_t>(byte);
    sum += byte;
  }
  record.checksum = static_cast<int32_t>(byteAt(line, checksumAt));
  // For S1051234ABCD3C the sum is 0x1C3, and 0xFF - 0xC3 gives 0x3C.
  if (static_cast<uint32_t>(record.checksum) != (0xFF - (sum & 0xFF))) {
    verdict.fault = LineFault::kChecksum;
    verdict.at = checksumAt;
  }
  return verdict;
}

SRecordLook lookAtSRecordLine(const char* line, size_t held) {
  if (held > 0 && line[0] != 'S') return SRecordLook::kRefused;
  // The type and the count: their digits, as far as they are held.
  if (hexByteSum(line + 1, std::min<size_t>(held, 4) - std::min<size_t>(held, 1)) < 0) {
    return SRecordLook::kRefused;
  }
  if (held < 4) return SRecordLook::kNotKnown;
  const std::string_view head(line, 4);
  const uint32_t addressBytes = addressBytesOf(digitAt(head, 1));
  if (addressBytes == 0 || byteAt(head, 2) < addressBytes + 1) return SRecordLook::kRefused;
  // Every character of the fields a digit, and the bytes from the count to
  // the checksum summing to 0xFF; a character that is no digit refuses a
  // line whose fields run past the held ones too.
  const size_t fieldsEnd = 4 + 2 * size_t{byteAt(head, 2)};
  if (fieldsEnd > held) {
    return hexByteSum(line + 4, held - 4) < 0 ? SRecordLook::kRefused : SRecordLook::kNotKnown;
  }
  // Starts at the count because the type digit is not summed.
  return hexByteSum(line + 2, fieldsEnd - 2) == 0xFF ? SRecordLook::kTaken
                                                       : SRecordLook::kRefused;
}

RecordLimit sRecordLimit(int32_t type, uint32_t address) {
  static const char* const kLines[] = {"an S0 line", "an S1 line", "an S2 line", "an S3 line",
                                       "an S4 line", "an S5 line", "an S6 line", "an S7 line",
                                       "an S8 line", "an S9 line"};
  const uint32_t addressBytes = addressBytesOf(type);
  if (addressBytes == 0) return {};
  const uint32_t fewest = address <= 0xFFFF ? 2 : address <= 0xFFFFFF ? 3 : 4;
  // The early return keeps the index within kLines. A type 2 line at 0x1234 gives 251 and 252.
  return {kLines[type], 255 - addressBytes - 1, 255 - fewest - 1};
}

std::optional<uint32_t> refusedLineAddress(std::string_view line, size_t addressBytes) {
  if (line.size() < 2) return std::nullopt;
  const int type = hex_digits::hexDigit(line[1]);
  // Digits A to F are valid hex but have no row, so they give width 0 and no address.
  const size_t width = type < 0 ? addressBytes : addressBytesOf(type);
  bool cut = false;
  if (width == 0 || hex_digits::firstNonDigit(line, 4, 4 + 2 * width, &cut) != 4 + 2 * width) {
    return std::nullopt;
  }
  return hexValue(line, 4, 2 * width);
}
