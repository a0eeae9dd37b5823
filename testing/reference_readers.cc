/*
 * Reads S-record, Intel HEX, segmented binary and ELF images from a string in a plain way, and
 * makes random images of the four formats, some of them damaged. Text lines or tables are decoded
 * into records of an address and bytes. One group of functions hands the records to decideRecord
 * until one gives a version; two others gather the notes from which noVersionReason words why
 * there is none. The rest return the records themselves, which referenceVersionByAddress searches
 * by address instead of by file order. Nothing is kept between calls but the state of the
 * generator that the caller passes in.
 */
#include "testing/reference_readers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "image/ihex/ihex_image.h"
#include "image/ihex/ihex_line.h"
#include "image/missed_version.h"
#include "image/srec/srec_version_line.h"
#include "image/srec/srecord_line.h"
#include "testing/elf_builder.h"
#include "testing/image_builder.h"
#include "version/version_locations.h"

namespace {

std::string textOf(const std::optional<VersionClass>& version) {
  return version ? version->versionText() : "none";
}

// Builds the value from the highest byte down, so 78 56 34 12 gives 0x12345678. It checks no
// bounds: the .sbin walks test for a whole 14-byte header before they call it.
uint32_t littleEndian32(const std::string& s, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(s[at + i]);
  return value;
}

// An address at, just beside or far from a version location.
uint32_t randomAddress(std::mt19937& random) {
  // Half the draws return the location itself; a quarter lie from 8 below to 8 above it, and a
  // quarter anywhere under 4 MiB.
  const uint32_t target = versionLocations[random() % versionLocations.size()].targetAddress;
  switch (random() % 4) {
    case 0: return target + random() % 17 - 8;
    case 1: return random() % 0x400000;
    default: return target;
  }
}

Bytes randomBytes(std::mt19937& random, size_t size) {
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// One S-record line, sometimes in lower case or with one character changed.
std::string randomSrecLine(std::mt19937& random) {
  // Types 2 and 3 stand three times each among the twelve entries, so half the lines are of these
  // two data types.
  static const int kTypes[] = {0, 1, 2, 3, 5, 7, 8, 9, 2, 3, 2, 3};
  const int type = kTypes[random() % std::size(kTypes)];
  const size_t size = random() % 3 == 0 ? random() % 5 : random() % 30;
  std::string line = srecLine(type, randomAddress(random), randomBytes(random, size));
  if (random() % 4 == 0) {
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lower-case digits are still valid, but referenceDecode takes no 's' for a record, so the
    // first letter is drawn again to keep half of these lines readable.
    line[0] = random() % 2 ? 'S' : 's';
  }
  if (random() % 5 == 0) {
    // Index 20 is the NUL that closes the literal, so a NUL can be written too. A change at
    // position 0 can take away the 'S', and a 0x1A ends the whole text there.
    line[random() % line.size()] = "0123456789ABCDEFG \r\x1a"[random() % 21];
  }
  if (random() % 10 == 0) line.resize(random() % line.size());
  return line;
}

// One S-record line decoded the plain way, field by field with std::stoul,
// by the rule that every character of the fields must be a hex digit.
struct ReferenceRecord {
  // Set at the first check that fails, so kChecksum means that every digit the count calls for was
  // read.
  enum Fault { kGood, kNotSRecord, kNotHex, kUnknownType, kShortCount, kCut, kChecksum };
  Fault fault = kNotSRecord;
  // True once the address digits are read, so a line damaged after them can still be matched with
  // a version location.
  bool addressKnown = false;
  int type = 0;
  uint32_t address = 0;
  std::vector<uint8_t> data;
  char badCharacter = 0;
  size_t badAt = 0;  // kNotHex: where the character stands
  unsigned count = 0;  // kShortCount: the count
};

// Decodes in stages (type and count, address, the rest) and returns at the first that fails, with
// the fields read so far. Characters beyond the count's end are not looked at.
ReferenceRecord referenceDecode(const std::string& line) {
  ReferenceRecord r;
  if (line.empty() || line[0] != 'S') return r;
  // The fields end where the count says; check each character up to there.
  const auto digitsOk = [&](size_t from, size_t to) {
    // A bad character that comes before the line's end wins over the cut: "S1G" is kNotHex, not
    // kCut.
    for (size_t i = from; i < to; ++i) {
      if (i >= line.size()) {
        r.fault = ReferenceRecord::kCut;
        return false;
      }
      if (!std::isxdigit(static_cast<unsigned char>(line[i]))) {
        r.fault = ReferenceRecord::kNotHex;
        r.badCharacter = line[i];
        r.badAt = i;
        return false;
      }
    }
    return true;
  };
  if (!digitsOk(1, 4)) return r;
  const int type = r.type = static_cast<int>(std::stoul(line.substr(1, 1), nullptr, 16));
  const unsigned count = static_cast<unsigned>(std::stoul(line.substr(2, 2), nullptr, 16));
  const std::string widths = "2234-2-432";  // address bytes of types 0..9
  // Types A to F pass the hex check, so they must be refused here before they index `widths`.
  if (type > 9 || widths[type] == '-') {
    r.fault = ReferenceRecord::kUnknownType;
    return r;
  }
  const unsigned addressBytes = static_cast<unsigned>(widths[type] - '0');
  // The count covers address, data and checksum, so it is at least 3 for type 1 and 5 for type 3.
  if (count < addressBytes + 1) {
    r.fault = ReferenceRecord::kShortCount;
    r.count = count;
    return r;
  }
  if (!digitsOk(4, 4 + 2 * addressBytes)) return r;
  r.address = static_cast<uint32_t>(std::stoul(line.substr(4, 2 * addressBytes), nullptr, 16));
  r.addressKnown = true;
  if (!digitsOk(4 + 2 * addressBytes, 4 + 2 * count)) return r;
  // In "S1051000AABB85" the count is 5: 10 00 is the address, AA BB the data, 85 the checksum.
  // 05+10+00+AA+BB is 0x17A, and the complement of its low byte 7A is 85.
  unsigned sum = count;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned byte = static_cast<unsigned>(std::stoul(line.substr(4 + 2 * i, 2), nullptr, 16));
    sum += i + 1 < count ? byte : 0;
    if (i >= addressBytes && i + 1 < count) r.data.push_back(static_cast<uint8_t>(byte));
    // Only the last byte settles the fault, which is still kNotSRecord until then; the count is at
    // least 3 here, so the loop does reach it.
    if (i + 1 == count) r.fault = (byte == (~sum & 0xFF)) ? ReferenceRecord::kGood
                                                         : ReferenceRecord::kChecksum;
  }
  return r;
}

// Whether a line refused at its type or count stands at a location of
// `set`: its address digits, at its type's width or, for a type character
// that is no hex digit, at any width, spell one.
bool refusedHeadAtLocation(const std::string& line, const ReferenceRecord& r,
                           const LocationSet& set) {
  // Indexes 1 to 3 hold the type and count. A line of unknown type, or one that is cut or wrong
  // within its address digits, gives false.
  const bool head = (r.fault == ReferenceRecord::kNotHex && r.badAt < 4) ||
                    r.fault == ReferenceRecord::kShortCount;
  if (!head) return false;
  std::vector<unsigned> widths = {2, 3, 4};
  // A bad count leaves the type readable: "S1G51000" is tried at two address bytes only, as
  // 0x1000, while "SG051000" is tried at each width it has digits for.
  if (std::isxdigit(static_cast<unsigned char>(line[1]))) {
    const unsigned type = static_cast<unsigned>(std::stoul(line.substr(1, 1), nullptr, 16));
    const std::string byType = "2234-2-432";
    if (type > 9 || byType[type] == '-') return false;
    widths = {static_cast<unsigned>(byType[type] - '0')};
  }
  for (const unsigned width : widths) {
    // The min keeps substr from throwing on a line of fewer than four characters; the digits are
    // then empty and every width is skipped.
    const std::string digits = line.substr(std::min<size_t>(4, line.size()), 2 * width);
    if (digits.size() != 2 * width ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      continue;
    }
    const auto address = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    if (findVersionLocation(set, address) != nullptr) return true;
  }
  return false;
}

}  // namespace

// A '\r' is dropped only where a line feed follows: "a\r\nb\r" gives "a" and "b\r". A final line
// feed starts no further line, and `keep` shortens a line after its '\r' is gone.
std::vector<std::string> referenceTextLines(std::string content, size_t keep) {
  content = content.substr(0, content.find('\x1a'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t end = content.find('\n', start);
    std::string line = content.substr(start, end - start);
    if (end != std::string::npos && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line.substr(0, keep));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Splits the text itself, by the rules of referenceTextLines, because the result needs the byte
// offset at which the line starts. Damaged and empty lines count in the line number too.
ReferenceVersionLine referenceSrecVersionLine(const std::string& content,
                                              const LocationSet& set) {
  const std::string text = content.substr(0, content.find('\x1a'));
  uint64_t number = 1;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    const ReferenceRecord record = referenceDecode(line);
    // A well-formed line of any known type is tried here, while referenceSrecRecords keeps types 1
    // to 3 only.
    if (record.fault == ReferenceRecord::kGood) {
      std::vector<uint8_t> data = record.data;
      // Zeros fill the buffer up to kVersionDataSpan, but the size passed on stays the record's
      // own, so the padding is not counted as data.
      data.resize(std::max(data.size(), kVersionDataSpan));
      const auto version = decideRecord(set, record.address, record.data.size(), data.data(), "f");
      if (version) return {textOf(version), record.address, start, number};
    }
    if (end == std::string::npos) break;
    start = end + 1;
    ++number;
  }
  return {};
}

// Notes each sound line as a record, and a damaged one only when its address is that of a
// location. Unlike referenceIhexReason it does not stop at a version, so it suits content that is
// known to hold none.
std::string referenceSrecReason(const std::string& content, const LocationSet& set) {
  MissedVersion missed;
  const size_t textEnd = content.find('\x1a');
  const std::string text = content.substr(0, textEnd);
  const std::vector<std::string> lines = referenceTextLines(content);
  bool recordLines = false;
  for (uint64_t number = 1; number <= lines.size(); ++number) {
    const std::string& line = lines[number - 1];
    // A leading 'S' is enough, so a file of nothing but damaged records still counts as having
    // record lines.
    recordLines |= !line.empty() && line[0] == 'S';
    const ReferenceRecord record = referenceDecode(line);
    if (record.fault == ReferenceRecord::kGood) {
      missed.noteRecord(set, record.address, record.data.size(), RecordPosition::line(number),
                        record.data.data(), sRecordLimit(record.type, record.address));
      continue;
    }
    const bool atLocation = record.addressKnown
                                ? findVersionLocation(set, record.address) != nullptr
                                : refusedHeadAtLocation(line, record, set);
    if (!atLocation) continue;
    // The last line of a text that a 0x1A ends without a line feed before it.
    const bool cutByTextEnd = number == lines.size() && textEnd != std::string::npos &&
                              text.back() != '\n';
    switch (record.fault) {
      case ReferenceRecord::kChecksum:
        missed.noteChecksumFailure(number);
        break;
      case ReferenceRecord::kCut:
        missed.noteDamagedLine({number,
                                cutByTextEnd ? MissedVersion::DamagedLine::kCutByTextEnd
                                             : MissedVersion::DamagedLine::kCut,
                                0});
        break;
      case ReferenceRecord::kNotHex:
        missed.noteDamagedLine({number, MissedVersion::DamagedLine::kNotHexDigit,
                                static_cast<uint8_t>(record.badCharacter)});
        break;
      case ReferenceRecord::kShortCount:
        missed.noteDamagedLine({number, MissedVersion::DamagedLine::kShortCount,
                                static_cast<uint8_t>(record.count)});
        break;
      default:
        break;
    }
  }
  if (textEnd != std::string::npos) {
    // The 0x1A itself is not counted: with the 0x1A at offset 2 of a 6-byte file, 3 bytes follow
    // it.
    missed.textEnd = textEnd;
    missed.bytesAfterTextEnd = content.size() - textEnd - 1;
  }
  missed.emptyFile = content.empty();
  missed.noRecordLine = !recordLines;
  missed.syntax = &kSRecordSyntax;
  return noVersionReason(missed, set);
}

// Skips the two lead-in bytes unchecked. Each record has a 14-byte header, with the address at
// byte 2 and the data length at byte 6, then its data: a first record with 4 data bytes puts the
// next one at offset 20.
std::string referenceSbinVersion(const std::string& content, const LocationSet& set) {
  const uint64_t length = content.size();
  uint64_t offset = 2;
  while (offset + 14 <= length) {
    const uint32_t address = littleEndian32(content, offset + 2);
    // Held in 64 bits, so a claimed length near 2^32 cannot wrap the sum below. A record that runs
    // past the end stops the walk untried.
    const uint64_t dataLength = littleEndian32(content, offset + 6);
    if (offset + 14 + dataLength > length) break;
    std::string data = content.substr(offset + 14, dataLength);
    data.resize(std::max<size_t>(data.size(), kVersionDataSpan));
    const auto version = decideRecord(
        set, address, dataLength, reinterpret_cast<const uint8_t*>(data.data()), "f");
    if (version) return textOf(version);
    offset += 14 + dataLength;
  }
  return "none";
}

// Leaves base addresses, checksums and the end record to referenceIhexRecords. The offset in the
// result is 0; the line number tells where the record stands.
ReferenceVersionLine referenceIhexVersionLine(const std::string& content,
                                              const LocationSet& set) {
  for (const ReferenceBytes& r : referenceIhexRecords(content)) {
    std::string data = r.bytes;
    data.resize(std::max<size_t>(data.size(), kVersionDataSpan));
    const auto version = decideRecord(set, static_cast<uint32_t>(r.address), r.bytes.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), "f");
    if (version) return {textOf(version), static_cast<uint32_t>(r.address), 0, r.line};
  }
  return {};
}

namespace {

// One Intel HEX line decoded the plain way: whether its count, address and
// type were read, its fault (the character that is no digit, or a line
// that ends before its checksum) and its fields.
struct ReferenceIhexRecord {
  // True when the digits of count, address and type were all good; without it those fields mean
  // nothing.
  bool headRead = false;
  bool good = false;
  bool cut = false;
  char badCharacter = 0;  // when neither good nor cut: a bad digit, or 0 for a bad checksum
  unsigned count = 0, offset = 0, type = 0;
  std::vector<uint8_t> data;
};

// Starts at index 1, so the caller must have checked the ':' itself. A fault in the data or
// checksum leaves the head's fields filled in, which lets referenceIhexReason place the damaged
// line.
ReferenceIhexRecord referenceIhexDecode(const std::string& line) {
  ReferenceIhexRecord r;
  // Every character up to `to` must be a hex digit; false at the first that is not.
  const auto digits = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      // Set anew for each character, so it ends up true only when the line ran out before any bad
      // character.
      r.cut = i >= line.size();
      if (r.cut) return false;
      if (!std::isxdigit(static_cast<unsigned char>(line[i]))) {
        r.badCharacter = line[i];
        return false;
      }
    }
    return true;
  };
  const auto byte = [&](size_t at) {
    return static_cast<unsigned>(std::stoul(line.substr(at, 2), nullptr, 16));
  };
  if (!digits(1, 9)) return r;
  r.headRead = true;
  r.count = byte(1);
  r.offset = byte(3) << 8 | byte(5);
  r.type = byte(7);
  if (!digits(9, 11 + 2 * r.count)) return r;
  unsigned sum = 0;
  // Sums every byte, the checksum included, which must give 0 modulo 256. For ":0300300002337A1E"
  // 03+00+30+00+02+33+7A+1E is 0x100, so the line is good.
  for (size_t at = 1; at < 11 + 2 * r.count; at += 2) sum += byte(at);
  for (unsigned i = 0; i < r.count; ++i) r.data.push_back(static_cast<uint8_t>(byte(9 + 2 * i)));
  r.good = sum % 256 == 0;
  return r;
}

}  // namespace

// Carries the base address from line to line and stops at a sound end record. When a record does
// give a version, it returns the word "version" instead of a reason.
std::string referenceIhexReason(const std::string& content, const LocationSet& set) {
  MissedVersion missed;
  missed.syntax = &kIhexSyntax;
  const size_t textEnd = content.find('\x1a');
  const std::vector<std::string> lines = referenceTextLines(content);
  uint32_t base = 0;
  bool recordLines = false, endRecord = false;
  for (uint64_t number = 1; number <= lines.size() && !endRecord; ++number) {
    const std::string& line = lines[number - 1];
    if (line.empty() || line[0] != ':') continue;
    recordLines = true;
    const ReferenceIhexRecord r = referenceIhexDecode(line);
    const uint32_t address = base + r.offset;
    if (!r.good) {
      // Damage is noted only on a data record whose head was read and whose address, with the base
      // in force, is a location. A damaged base record is passed over, so the earlier base stays.
      if (!r.headRead || r.type != 0 || findVersionLocation(set, address) == nullptr) continue;
      // The last line of a text that a 0x1A ends without a line feed before it.
      const bool cutByTextEnd = number == lines.size() && textEnd != std::string::npos &&
                                (textEnd == 0 || content[textEnd - 1] != '\n');
      if (r.cut) {
        missed.noteDamagedLine({number, cutByTextEnd ? MissedVersion::DamagedLine::kCutByTextEnd
                                                     : MissedVersion::DamagedLine::kCut, 0});
      } else if (r.badCharacter != 0) {
        missed.noteDamagedLine({number, MissedVersion::DamagedLine::kNotHexDigit,
                                static_cast<uint8_t>(r.badCharacter)});
      } else {
        missed.noteChecksumFailure(number);
      }
      continue;
    }
    if (r.type == 1) endRecord = true;
    if ((r.type == 2 || r.type == 4) && r.count == 2) {
      // The bytes 12 34 give the base 0x12340 in type 2, and 08 00 give 0x08000000 in type 4. The
      // 16-bit offset is added to it in 32 bits, without wrapping at 64 KiB.
      base = (r.data[0] << 8 | r.data[1]) << (r.type == 2 ? 4 : 16);
    }
    if (r.type != 0) continue;
    std::vector<uint8_t> data = r.data;
    data.resize(std::max<size_t>(data.size(), kVersionDataSpan));
    if (decideRecord(set, address, r.count, data.data(), "f")) return "version";
    missed.noteRecord(set, address, r.count, RecordPosition::line(number), data.data(),
                      kIhexRecordLimit);
  }
  // After an end record the 0x1A is not noted, since reading had already stopped before it.
  if (!endRecord && textEnd != std::string::npos) {
    missed.textEnd = textEnd;
    missed.bytesAfterTextEnd = content.size() - textEnd - 1;
  }
  missed.emptyFile = content.empty();
  missed.noRecordLine = !recordLines;
  return noVersionReason(missed, set);
}

std::string randomIhexImage(std::mt19937& random) {
  std::string image;
  for (int i = 0, lines = 1 + int(random() % 40); i < lines; ++i) {
    // Drawn anew for each line, so a base record and the data that follow it may aim at different
    // locations.
    const uint32_t target = versionLocations[random() % versionLocations.size()].targetAddress;
    std::string line;
    switch (random() % 16) {
      case 0: line = ihexLine(4, 0, {uint8_t(target >> 24), uint8_t(target >> 16)}); break;
      case 1:
        line = ihexLine(2, 0, {uint8_t(target >> 12), uint8_t((target >> 4) - random() % 2)});
        break;
      // An end record, which leaves the lines after it unread, comes up in one of 128 draws.
      case 2: line = random() % 8 ? ihexLine(5, 0, {1, 2, 3, 4}) : ":00000001FF"; break;
      default: {
        // At the location, or up to a long record's reach below it.
        const uint32_t below = random() % 2 ? random() % 24 : random() % 255;
        const size_t count = random() % 4 ? random() % 40 : random() % 256;
        // Only the low 16 bits fit the line; the rest comes from the base in force. With `below`
        // 10 and `count` 30, the location's bytes start at index 10 of the data and 20 of them are
        // there.
        line = ihexLine(0, uint16_t(target - below), randomBytes(random, count));
      }
    }
    // Starts at index 1, so the ':' survives. A '0' may replace a '0' and change nothing, while a
    // 0x1A ends the whole text.
    if (random() % 8 == 0) line[1 + random() % (line.size() - 1)] = "0G \x1a"[random() % 4];
    if (random() % 16 == 0) line.resize(random() % line.size());
    image += line + (random() % 8 ? "\n" : "\r\n");
  }
  return image;
}

namespace {

// Thrown by the reference ELF walk at anything that makes the file unreadable.
struct BrokenElf {};

// The fields of an ELF file held in memory; a field that is not all in the
// file breaks it.
struct ElfInMemory {
  const std::string& content;
  bool is64 = false;
  bool bigEndian = false;

  // Two comparisons instead of one sum keep a huge offset from wrapping past the check.
  // Little-endian fields are read from their last byte down, so 34 12 gives 0x1234.
  uint64_t at(uint64_t offset, uint64_t width) const {
    if (offset > content.size() || width > content.size() - offset) throw BrokenElf{};
    uint64_t value = 0;
    for (uint64_t i = 0; i < width; ++i) {
      value = value << 8 | static_cast<uint8_t>(content[offset + (bigEndian ? i : width - 1 - i)]);
    }
    return value;
  }
  // A field at `offset32` in a 32-bit file, 4 bytes, or `offset64` in a 64-bit one, 8.
  uint64_t word(uint64_t base, uint64_t offset32, uint64_t offset64) const {
    return is64 ? at(base + offset64, 8) : at(base + offset32, 4);
  }
  // Takes no base, as it serves the file header's fields only.
  uint64_t half(uint64_t offset32, uint64_t offset64) const {
    return at(is64 ? offset64 : offset32, 2);
  }
};

// The bytes [first, end) of a table of `count` entries of `entrySize` (which
// must be `expected`) at `offset`; breaks the file unless they are all in it.
std::pair<uint64_t, uint64_t> elfTableSpan(uint64_t offset, uint64_t count, uint64_t entrySize,
                                           uint64_t expected, uint64_t fileSize) {
  // An empty table passes whatever its offset and entry size say.
  if (count == 0) return {0, 0};
  // The entry size is compared first, so the division never meets a zero; dividing instead of
  // multiplying keeps a huge count from wrapping.
  if (entrySize != expected || offset > fileSize || count > (fileSize - offset) / entrySize ||
      count > (uint64_t{1} << 24)) {
    throw BrokenElf{};
  }
  return {offset, offset + count * entrySize};
}

// One record of the reference walk.
struct ElfRecordInMemory {
  uint64_t address;
  uint64_t offset;
  uint64_t size;
  std::string section;
};

// Every record of the ELF file `content`, in table order, each at its load
// address, once every table has been checked; throws BrokenElf at a
// damaged one.
std::vector<ElfRecordInMemory> referenceElfRecords(const std::string& content) {
  const uint64_t n = content.size();
  // A file without the ELF magic simply has no records; past this point, damage throws.
  if (n < 4 || content.compare(0, 4, "\x7f" "ELF") != 0) return {};
  ElfInMemory elf{content};
  const uint64_t fileClass = elf.at(4, 1), byteOrder = elf.at(5, 1);
  if ((fileClass != 1 && fileClass != 2) || (byteOrder != 1 && byteOrder != 2)) throw BrokenElf{};
  elf.is64 = fileClass == 2;
  elf.bigEndian = byteOrder == 2;
  const uint64_t headerSize = elf.is64 ? 64 : 52;
  if (n < headerSize) throw BrokenElf{};
  const uint64_t phoff = elf.word(0, 28, 32), shoff = elf.word(0, 32, 40);
  const uint64_t phentsize = elf.half(42, 54), shentsize = elf.half(46, 58);
  uint64_t phnum = elf.half(44, 56), shnum = elf.half(48, 60), shstrndx = elf.half(50, 62);
  const uint64_t phSize = elf.is64 ? 56 : 32, shSize = elf.is64 ? 64 : 40;
  if (shoff != 0) {
    // Section 0 holds the counts that do not fit the header.
    elfTableSpan(shoff, 1, shentsize, shSize, n);
    // The call above only proves that entry 0 lies in the file. A count of 0, or 0xFFFF in the
    // other two fields, means that the true value stands in section 0's size, info or link field.
    if (shnum == 0) shnum = elf.word(shoff, 20, 32);
    if (phnum == 0xFFFF) phnum = elf.at(shoff + (elf.is64 ? 44 : 28), 4);
    if (shstrndx == 0xFFFF) shstrndx = elf.at(shoff + (elf.is64 ? 40 : 24), 4);
  }
  // The header is one of the spans, so a table that starts inside it, as one with entries at
  // offset 0 does, breaks the file.
  const std::pair<uint64_t, uint64_t> spans[] = {
      {0, headerSize}, elfTableSpan(phoff, phnum, phentsize, phSize, n),
      elfTableSpan(shoff, shnum, shentsize, shSize, n)};
  for (const auto& a : spans) {
    for (const auto& b : spans) {
      // Spans are half-open, so touching is allowed: a 64-byte header followed by two 56-byte
      // program headers gives [0, 64) and [64, 176).
      const bool overlap = a.first < b.second && b.first < a.second;
      if (&a != &b && a.first != a.second && b.first != b.second && overlap) throw BrokenElf{};
    }
  }
  // Index 0 passes when there are sections, and means that they have no names.
  if (shnum > 0 && shstrndx >= shnum) throw BrokenElf{};
  const auto inFile = [n](uint64_t offset, uint64_t size) {
    return offset <= n && size <= n - offset;
  };

  struct Load {
    uint64_t offset, vaddr, paddr, size, memorySize;
  };
  std::vector<Load> loads;
  bool anyPhysical = false;
  uint64_t inMemory = 0;
  for (uint64_t i = 0; i < phnum; ++i) {
    const uint64_t e = phoff + i * phentsize;
    const Load load{elf.word(e, 4, 8), elf.word(e, 8, 16), elf.word(e, 12, 24),
                    elf.word(e, 16, 32), elf.word(e, 20, 40)};
    const bool loadable = elf.at(e, 4) == 1;
    // Looks at every program header, loadable or not: one nonzero physical address is enough to
    // make the physical ones count.
    anyPhysical |= load.paddr != 0;
    // A segment with memory but no file bytes counts here, though the next line keeps it out of
    // `loads`.
    inMemory += loadable && load.memorySize != 0;
    if (!loadable || load.size == 0) continue;
    if (!inFile(load.offset, load.size) || loads.size() == 65535) throw BrokenElf{};
    loads.push_back(load);
  }
  // binutils: every p_paddr 0 and several segments in memory: the
  // virtual addresses are the load addresses.
  const bool virtualIsLoad = !anyPhysical && inMemory > 1;
  // Keeps the addresses of a 32-bit file within 32 bits when an offset is added to them.
  const uint64_t mask = elf.is64 ? ~uint64_t{0} : 0xFFFFFFFFu;
  std::vector<ElfRecordInMemory> records;
  // Entry 0 is reserved, so a table of one entry holds no real section; the segments then serve as
  // records, without names.
  if (shnum <= 1) {
    for (const Load& load : loads) {
      records.push_back({(virtualIsLoad ? load.vaddr : load.paddr) & mask, load.offset, load.size,
                         ""});
    }
    return records;
  }

  uint64_t namesAt = 0, namesSize = 0;
  if (shstrndx != 0) {
    const uint64_t e = shoff + shstrndx * shentsize;
    namesAt = elf.word(e, 16, 24);
    namesSize = elf.word(e, 20, 32);
    if (elf.at(e + 4, 4) != 3 || !inFile(namesAt, namesSize)) throw BrokenElf{};
  }
  const auto nameAt = [&](uint64_t k) -> std::string {
    // A name needs its NUL inside the table and within 256 bytes of its start; otherwise it reads
    // as empty.
    if (k >= namesSize) return "";
    const std::string rest = content.substr(namesAt + k, std::min<uint64_t>(namesSize - k, 256));
    const size_t end = rest.find('\0');
    return end == std::string::npos ? "" : rest.substr(0, end);
  };
  for (uint64_t i = 1; i < shnum; ++i) {
    const uint64_t e = shoff + i * shentsize;
    const uint64_t type = elf.at(e + 4, 4), flags = elf.word(e, 8, 8);
    const uint64_t address = elf.word(e, 12, 16), offset = elf.word(e, 16, 24);
    // Types 0 and 8, SHT_NULL and SHT_NOBITS, occupy no bytes in the file, whatever size they
    // state.
    const uint64_t bytes = type == 0 || type == 8 ? 0 : elf.word(e, 20, 32);
    // Comes before the test of flag 2, SHF_ALLOC, so a section that is not loaded still breaks the
    // file when its bytes run past the end.
    if (bytes > 0 && !inFile(offset, bytes)) throw BrokenElf{};
    if ((flags & 2) == 0 || bytes == 0) continue;
    // The first segment that holds the section in the file and in memory
    // places it, by its offset in the segment.
    using Wide = unsigned __int128;
    // Stays the section's own address when no segment holds it or when virtual addresses are the
    // load addresses.
    uint64_t load = address;
    for (const Load& l : loads) {
      if (virtualIsLoad) break;
      const bool holdsBytes = l.offset <= offset && Wide{offset} + bytes <= Wide{l.offset} + l.size;
      const bool holdsAddress =
          l.vaddr <= address && Wide{address} + bytes <= Wide{l.vaddr} + l.memorySize;
      if (holdsBytes && holdsAddress) {
        // With a segment at file offset 0x1000 and physical address 0x08004000, a section at file
        // offset 0x1010 loads at 0x08004010.
        load = (l.paddr + (offset - l.offset)) & mask;
        break;
      }
    }
    records.push_back({load, offset, bytes, nameAt(elf.at(e, 4))});
  }
  return records;
}

// The records of the ELF file `content` in load-address order, ties in
// table order; none when a table is damaged.
std::vector<ElfRecordInMemory> elfRecordsInLoadOrder(const std::string& content) {
  std::vector<ElfRecordInMemory> records;
  try {
    records = referenceElfRecords(content);
  } catch (const BrokenElf&) {
    return {};
  }
  // The order decides results later: the first record to give a version, or to hold a byte, wins.
  std::stable_sort(records.begin(), records.end(),
                   [](const ElfRecordInMemory& a, const ElfRecordInMemory& b) {
                     return a.address < b.address;
                   });
  return records;
}

}  // namespace

ReferenceElfVersion referenceElfVersion(const std::string& content, const LocationSet& set) {
  for (const ElfRecordInMemory& r : elfRecordsInLoadOrder(content)) {
    // The cast below would fold 0x100001000 onto 0x1000, so addresses beyond 32 bits are passed
    // over.
    if (r.address > 0xFFFFFFFFu) continue;
    // Copies no more than kMostVersionReach bytes of a large record, but decideRecord is still
    // told its full size.
    std::string data = content.substr(r.offset, std::min<uint64_t>(r.size, kMostVersionReach));
    const auto version = decideRecord(set, static_cast<uint32_t>(r.address), r.size,
                                      reinterpret_cast<const uint8_t*>(data.data()), "f");
    if (version) return {textOf(version), static_cast<uint32_t>(r.address), r.offset, r.section};
  }
  return {};
}

std::string randomSrecImage(std::mt19937& random) {
  std::string image;
  const int lines = static_cast<int>(random() % 12);
  for (int i = 0; i < lines; ++i) {
    image += random() % 8 == 0 ? std::string(random() % 600, 'F') : randomSrecLine(random);
    image += random() % 4 == 0 ? "\r\n" : "\n";
  }
  // Leaves the last line without its line feed; after "\r\n" the '\r' stays and belongs to the
  // line.
  if (random() % 3 == 0 && !image.empty()) image.pop_back();
  return image;
}

std::string randomSbinImage(std::mt19937& random) {
  std::string image = "\x5A\xA5";
  const int records = static_cast<int>(random() % 6);
  for (int i = 0; i < records; ++i) {
    image += sbinRecord(randomAddress(random), randomBytes(random, random() % 30));
  }
  switch (random() % 4) {
    // No data follows this header, so any claimed length but 0 runs past the end of the file.
    case 0: image += sbinHeader(randomAddress(random), random()); break;
    case 1: image.resize(random() % (image.size() + 1)); break;
    default: break;
  }
  return image;
}

std::string randomElfImage(std::mt19937& random) {
  using namespace elf_values;
  ElfBuilder b(random() % 2 == 1, random() % 2 == 1);
  const auto address = [&] { return randomAddress(random); };
  const auto bytes = [&] {
    return randomBytes(random, random() % 3 == 0 ? random() % 6 : random() % 40);
  };
  for (int i = static_cast<int>(random() % 5); i > 0; --i) {
    const uint64_t flags = random() % 4 == 0 ? 0 : kAlloc;
    const uint32_t type = random() % 6 == 0 ? kNoBits : kProgBits;
    const size_t index = b.addSection("s" + std::to_string(i), address(), bytes(), flags, type);
    if (random() % 3 == 0) b.loadSection(index, address());
  }
  if (random() % 2 == 0) {
    const Bytes data = bytes();
    b.addSegment({kLoad, b.place(data), address(), address(), data.size()});
  }
  // A quarter of the files have no section headers, which leaves a segment as the only source of
  // records.
  b.sectionHeaders = random() % 4 != 0;
  std::string file = b.build();
  if (random() % 3 == 0) {
    const uint64_t tables = b.sectionHeaders ? b.sectionTableOffset() : 0;
    // Aims the damage at the first 128 bytes or at the 256 bytes from the section table on;
    // without that table, at the file's first 256. A position past the end changes nothing.
    const uint64_t at = random() % 2 == 0 ? random() % 128 : tables + random() % 256;
    if (at < file.size()) file[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
  }
  if (random() % 6 == 0) file.resize(random() % (file.size() + 1));
  return file;
}

std::vector<ReferenceBytes> referenceSrecRecords(const std::string& content) {
  std::vector<ReferenceBytes> records;
  for (const std::string& line : referenceTextLines(content)) {
    const ReferenceRecord record = referenceDecode(line);
    // The other types hold a header, a count or a start address, not bytes of memory.
    if (record.fault != ReferenceRecord::kGood || record.type < 1 || record.type > 3) continue;
    records.push_back({record.address, std::string(record.data.begin(), record.data.end())});
  }
  return records;
}

// Decodes apart from referenceIhexDecode and drops an unsound line without saying what is wrong
// with it.
std::vector<ReferenceBytes> referenceIhexRecords(const std::string& content) {
  std::vector<ReferenceBytes> records;
  uint32_t base = 0;
  uint64_t number = 0;
  for (const std::string& line : referenceTextLines(content)) {
    ++number;
    // The shortest record has 11 characters: the ':', eight digits of head and two of checksum.
    if (line.empty() || line[0] != ':' || line.size() < 11) continue;
    const auto hex = [&](size_t from, size_t size) {
      return line.substr(from, size).find_first_not_of("0123456789abcdefABCDEF") ==
             std::string::npos;
    };
    const auto byte = [&](size_t at) {
      return static_cast<unsigned>(std::stoul(line.substr(at, 2), nullptr, 16));
    };
    if (!hex(1, 8)) continue;
    const unsigned count = byte(1), type = byte(7);
    // The length must be tested first: on a line that is too short, substr would return fewer
    // characters and `hex` could accept them.
    if (line.size() < 11 + 2 * count || !hex(9, 2 + 2 * count)) continue;
    unsigned sum = 0;
    std::string data;
    for (size_t at = 1; at < 11 + 2 * count; at += 2) sum += byte(at);
    for (unsigned i = 0; i < count; ++i) data.push_back(static_cast<char>(byte(9 + 2 * i)));
    if (sum % 256 != 0) continue;
    // Comes after the checksum test, so a damaged end record does not stop the reading.
    if (type == 1) break;
    const auto at = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
    if ((type == 2 || type == 4) && count == 2) {
      base = (uint32_t{at(0)} << 8 | at(1)) << (type == 2 ? 4 : 16);
    } else if (type == 0) {
      records.push_back({uint32_t(base + (byte(3) << 8 | byte(5))), data, number});
    }
  }
  return records;
}

// Takes the same steps through the file as referenceSbinVersion, but keeps every whole record.
std::vector<ReferenceBytes> referenceSbinRecords(const std::string& content) {
  std::vector<ReferenceBytes> records;
  for (uint64_t offset = 2; offset + 14 <= content.size();) {
    const uint64_t dataLength = littleEndian32(content, offset + 6);
    if (offset + 14 + dataLength > content.size()) break;
    records.push_back({littleEndian32(content, offset + 2), content.substr(offset + 14, dataLength)});
    offset += 14 + dataLength;
  }
  return records;
}

std::vector<ReferenceBytes> referenceElfRecordsInOrder(const std::string& content) {
  std::vector<ReferenceBytes> bytes;
  for (const ElfRecordInMemory& r : elfRecordsInLoadOrder(content)) {
    if (r.address <= 0xFFFFFFFFu) bytes.push_back({r.address, content.substr(r.offset, r.size)});
  }
  return bytes;
}

std::string referenceVersionByAddress(const std::vector<ReferenceBytes>& records,
                                      const LocationSet& set) {
  // The order of the set's locations decides which version is returned. A field is put together
  // byte by byte, so it may be spread over several records.
  for (const VersionLocation& location : set.locations) {
    const uint64_t start = uint64_t{location.targetAddress} + location.versionOffset;
    std::string field;
    for (uint64_t a = start; a < start + location.layout.size; ++a) {
      const ReferenceBytes* holder = nullptr;
      for (const ReferenceBytes& r : records) {
        // Tests a >= r.address before the unsigned subtraction, which would wrap otherwise. For a
        // record at 0x1000 with 8 bytes, 0x1007 is held and 0x1008 is not.
        if (a < 0x100000000 && a >= r.address && a - r.address < r.bytes.size()) {
          holder = &r;
          break;
        }
      }
      // A gap leaves the field short, and the size test below then rejects it.
      if (holder == nullptr) break;
      field += holder->bytes[a - holder->address];
    }
    // A field of nothing but 0xFF, as erased flash reads, counts as no version, and the next
    // location is tried.
    if (field.size() != location.layout.size ||
        field.find_first_not_of('\xFF') == std::string::npos) {
      continue;
    }
    const auto version =
        decideField(location, reinterpret_cast<const uint8_t*>(field.data()), "f");
    if (version) return textOf(version);
  }
  return "none";
}
