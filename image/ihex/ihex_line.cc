#include "image/ihex/ihex_line.h"

#include "image/hex_digits.h"

using hex_digits::byteAt;

LineVerdict decodeIhexLine(IhexRecord& record, std::string_view line) {
  if (line.empty() || line[0] != ':') return {LineFault::kNotRecord, 0};
  if (LineVerdict head = checkHexDigits(line, 1, 9); !head) return head;
  record.count = byteAt(line, 1);
  record.offset = static_cast<uint16_t>(byteAt(line, 3) << 8 | byteAt(line, 5));
  record.type = byteAt(line, 7);
  const size_t checksumAt = 9 + 2 * size_t{record.count};
  LineVerdict verdict = checkHexDigits(line, 9, checksumAt + 2);
  verdict.addressRead = true;
  if (!verdict) return verdict;
  unsigned sum = record.count + (record.offset >> 8) + (record.offset & 0xFF) + record.type;
  for (size_t i = 0; i < record.count; ++i) {
    record.data[i] = byteAt(line, 9 + 2 * i);
    sum += record.data[i];
  }
  sum += byteAt(line, checksumAt);
  if ((sum & 0xFF) != 0) {
    verdict.fault = LineFault::kChecksum;
    verdict.at = checksumAt;
  }
  return verdict;
}
