#include "testing/reference_readers.h"

#include <cctype>
#include <cstdint>

#include "image/missed_version.h"
#include "image/srecord_line.h"
#include "testing/image_builder.h"
#include "version/version_locations.h"

namespace {

std::string textOf(const std::optional<VersionClass>& version) {
  return version ? version->versionText() : "none";
}

uint32_t littleEndian32(const std::string& s, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(s[at + i]);
  return value;
}

// An address at, just beside or far from a version location.
uint32_t randomAddress(std::mt19937& random) {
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
  static const int kTypes[] = {0, 1, 2, 3, 5, 7, 8, 9, 2, 3, 2, 3};
  const int type = kTypes[random() % std::size(kTypes)];
  const size_t size = random() % 3 == 0 ? random() % 5 : random() % 30;
  std::string line = srecLine(type, randomAddress(random), randomBytes(random, size));
  if (random() % 4 == 0) {
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    line[0] = random() % 2 ? 'S' : 's';
  }
  if (random() % 5 == 0) {
    line[random() % line.size()] = "0123456789ABCDEFG \r\x1a"[random() % 21];
  }
  if (random() % 10 == 0) line.resize(random() % line.size());
  return line;
}

}  // namespace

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

ReferenceVersionLine referenceSrecVersionLine(const std::string& content) {
  const std::string text = content.substr(0, content.find('\x1a'));
  uint64_t number = 1;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    SRecordLine record;  // a fresh, zero data area for every line
    record.reset();
    if (line.size() >= 4 && decodeSRecordLine(record, line)) {
      const auto version = decideRecord(record.address, record.dataLength,
                                        record.data.data(), "f");
      if (version) return {textOf(version), record.address, start, number};
    }
    if (end == std::string::npos) break;
    start = end + 1;
    ++number;
  }
  return {};
}

std::string referenceSrecReason(const std::string& content) {
  MissedVersion missed;
  uint64_t number = 0;
  for (const std::string& line : referenceTextLines(content)) {
    ++number;
    SRecordLine record;
    record.reset();
    if (decodeSRecordLine(record, line)) {
      missed.noteRecord(record.address, static_cast<uint64_t>(record.dataLength),
                        RecordPosition::line(number));
    } else if (findVersionLocation(record.address) != nullptr) {
      missed.noteChecksumFailure(number);
    }
  }
  const size_t textEnd = content.find('\x1a');
  if (textEnd != std::string::npos) {
    missed.textEnd = textEnd;
    missed.bytesAfterTextEnd = content.size() - textEnd - 1;
  }
  return noVersionReason(missed);
}

std::string referenceSbinVersion(const std::string& content) {
  const uint64_t length = content.size();
  uint64_t offset = 2;
  while (offset + 14 <= length) {
    const uint32_t address = littleEndian32(content, offset + 2);
    const uint64_t dataLength = littleEndian32(content, offset + 6);
    if (offset + 14 + dataLength > length) break;
    const std::string data = content.substr(offset + 14, dataLength);
    const auto version = decideRecord(
        address, dataLength, reinterpret_cast<const uint8_t*>(data.data()), "f");
    if (version) return textOf(version);
    offset += 14 + dataLength;
  }
  return "none";
}

std::string randomSrecImage(std::mt19937& random) {
  std::string image;
  const int lines = static_cast<int>(random() % 12);
  for (int i = 0; i < lines; ++i) {
    image += random() % 8 == 0 ? std::string(random() % 600, 'F') : randomSrecLine(random);
    image += random() % 4 == 0 ? "\r\n" : "\n";
  }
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
    case 0: image += sbinHeader(randomAddress(random), random()); break;
    case 1: image.resize(random() % (image.size() + 1)); break;
    default: break;
  }
  return image;
}
