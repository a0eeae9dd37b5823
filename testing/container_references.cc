/*
 * Turns a whole UF2, DfuSe or TI-TXT file, held as a string, into records of address and bytes,
 * then asks the version rules what those records give. Each reader walks from the front, checks a
 * length before using it, and stops at the first thing that does not fit, keeping the records
 * gathered until then. The version functions take such a list in file order.
 */
#include "testing/container_references.h"

#include <algorithm>
#include <sstream>

#include "testing/reference_readers.h"

namespace {

// The cast matters where char is signed: a byte of 0x80 or more would set the higher bits too. The
// index is unchecked, so callers first make sure that four bytes lie there.
uint32_t le32(const std::string& s, uint64_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(s[at + i]);
  return value;
}

// Refusing an empty text keeps std::stoul from throwing for want of digits.
bool isHex(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The fields of a text line, split at spaces, tabs and carriage returns.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  // The added space closes the last field. Runs of separators give no empty fields, so
  // fields[0][0] exists whenever there is a field.
  for (const char c : line + " ") {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  return fields;
}

}  // namespace

std::vector<ReferenceRecord> referenceUf2Records(const std::string& content,
                                                 std::optional<uint32_t> family) {
  std::vector<ReferenceRecord> records;
  for (uint64_t at = 0; at + 512 <= content.size(); at += 512) {
    const uint32_t size = le32(content, at + 16);
    // A payload of 476 bytes ends at 32 + 476 = 508, right before the closing word.
    if (le32(content, at) != 0x0A324655 || le32(content, at + 4) != 0x9E5D5157 ||
        le32(content, at + 508) != 0x0AB16F30 || size > 476) {
      break;
    }
    const uint32_t flags = le32(content, at + 8);
    if (flags & 1) continue;
    // The word at 28 is a family only under flag 0x2000, so a block without it cannot match.
    if (family && (!(flags & 0x2000) || le32(content, at + 28) != *family)) continue;
    records.push_back({le32(content, at + 12), content.substr(at + 32, size), at});
  }
  return records;
}

std::vector<ReferenceRecord> referenceDfuseRecords(const std::string& content) {
  std::vector<ReferenceRecord> records;
  const uint64_t size = content.size();
  if (size < 16 || content.compare(size - 8, 4, "UFD\x10") != 0) return records;
  uint32_t crc = 0xFFFFFFFF;
  // The CRC leaves out its own four bytes and is compared without a final inversion, as DFU stores
  // it.
  for (uint64_t i = 0; i + 4 < size; ++i) {
    crc ^= static_cast<uint8_t>(content[i]);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  const uint64_t body = size - 16;
  // Packers count the image as the file without its suffix, the whole
  // file, or the file without its prefix.
  const uint64_t imageSize = body < 11 ? 0 : le32(content, 6);
  // One target with one 4-byte element has body = 11 + 274 + 8 + 4 = 297 and size = 313, so 297,
  // 313 and 286 pass.
  if (crc != le32(content, size - 4) || body < 11 || content.compare(0, 6, "DfuSe\x01") != 0 ||
      (imageSize != body && imageSize != size && imageSize != body - 11)) {
    return records;
  }
  uint64_t at = 11;
  for (int t = 0; t < static_cast<uint8_t>(content[10]); ++t) {
    if (at + 274 > body || content.compare(at, 6, "Target") != 0) break;
    const uint64_t end = at + 274 + le32(content, at + 266);
    const uint32_t elements = le32(content, at + 270);
    if (end > body) break;
    at += 274;
    for (uint32_t e = 0; e < elements; ++e) {
      // The eight header bytes must fit before the length among them is read.
      if (at + 8 > end || at + 8 + le32(content, at + 4) > end) return records;
      const uint32_t length = le32(content, at + 4);
      records.push_back({le32(content, at), content.substr(at + 8, length), at});
      at += 8 + length;
    }
    // The elements must fill the target exactly, or the next target's start is unknown.
    if (at != end) break;
  }
  return records;
}

std::vector<ReferenceRecord> referenceTiTxtRecords(const std::string& content) {
  std::vector<ReferenceRecord> records;
  // The section still being filled; it joins the records at the next "@" line or after the loop,
  // which is why faults below break instead of returning.
  std::optional<ReferenceRecord> open;
  std::istringstream in(content);
  uint64_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::vector<std::string> fields = fieldsOf(line);
    if (fields.empty()) continue;
    // "q" ends the text; a line that starts so and holds more is a fault,
    // which ends it too.
    if (fields[0][0] == 'q' || fields[0][0] == 'Q') break;
    if (fields[0][0] == '@') {
      const std::string digits = fields[0].substr(1);
      if (fields.size() != 1 || !isHex(digits) || digits.size() > 8) break;
      if (open) records.push_back(*open);
      open = ReferenceRecord{static_cast<uint32_t>(std::stoul(digits, nullptr, 16)), "", number};
      continue;
    }
    // Without an open section there are no records yet either, so this gives an empty list.
    if (!open) return records;
    // The whole bytes before a field that is none stay the section's.
    bool fault = false;
    for (const std::string& field : fields) {
      fault = field.size() != 2 || !isHex(field);
      if (fault) break;
      open->data.push_back(static_cast<char>(std::stoul(field, nullptr, 16)));
    }
    if (fault) break;
  }
  if (open) records.push_back(*open);
  return records;
}

ReferenceVersion referenceRecordVersion(const std::vector<ReferenceRecord>& records,
                                        const LocationSet& set) {
  ReferenceVersion found;
  for (const ReferenceRecord& record : records) {
    const auto version =
        decideRecord(set, record.address, record.data.size(),
                     reinterpret_cast<const uint8_t*>(record.data.data()), "f");
    if (version) {
      found.version = version->versionText();
      // This points into the caller's vector, which must outlive the result unchanged.
      found.record = &record;
      return found;
    }
  }
  return found;
}

std::string referenceAddressVersion(const std::vector<ReferenceRecord>& records,
                                    const LocationSet& set) {
  std::vector<ReferenceBytes> bytes;
  // File order must be kept, since the first record holding a byte wins.
  for (const ReferenceRecord& record : records) bytes.push_back({record.address, record.data});
  return referenceVersionByAddress(bytes, set);
}
