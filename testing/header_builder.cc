/*
 * Builds firmware header samples in memory, mostly by sizing a byte vector first and then writing
 * little-endian numbers and padded strings at fixed offsets. The MCUboot, ESP and Zephyr builders
 * share the two small writers at the top; Zephyr entries are made one at a time and then joined
 * into a block. The last functions serve the checks: they turn found fields into text, present
 * byte pieces as readable memory and load sample files.
 */
#include "testing/header_builder.h"

#include <algorithm>
#include <memory>

#include "testing/source_file.h"

// Overwrites bytes that must already exist, so callers resize first; higher bytes of the value
// beyond `count` are dropped. The value 0x0A0B with count 2 becomes 0B 0A.
void putLittleEndian(Bytes* bytes, size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A text as long as the field or longer is cut and leaves no closing zero.
Bytes stringField(const std::string& text, size_t size) {
  Bytes field(size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size), field.begin());
  return field;
}

namespace {

// Appends the TLV area's info header and entries: (type, data) pairs.
void appendTlvArea(Bytes* image, uint16_t magic,
                   const std::vector<std::pair<uint16_t, Bytes>>& tlvs) {
  // The total counts the info header itself: one entry of 32 bytes gives 4 + 4 + 32 = 40. It is
  // stored in two bytes, so it must stay below 65536.
  size_t total = 4;
  for (const auto& tlv : tlvs) total += 4 + tlv.second.size();
  const size_t at = image->size();
  image->resize(at + 4);
  putLittleEndian(image, at, magic, 2);
  putLittleEndian(image, at + 2, total, 2);
  for (const auto& tlv : tlvs) {
    const size_t entry = image->size();
    image->resize(entry + 4);
    putLittleEndian(image, entry, tlv.first, 2);
    putLittleEndian(image, entry + 2, tlv.second.size(), 2);
    image->insert(image->end(), tlv.second.begin(), tlv.second.end());
  }
}

}  // namespace

// `headerSize` must be at least 28, because the fields written reach up to offset 27 unchecked.
Bytes mcubootImage(const McubootValues& values) {
  Bytes image(values.headerSize + values.imageSize, 0x11);
  std::fill(image.begin(), image.begin() + values.headerSize, 0);
  putLittleEndian(&image, 0, 0x96F3B83D, 4);
  putLittleEndian(&image, 4, values.loadAddress, 4);
  putLittleEndian(&image, 8, values.headerSize, 2);
  // The 12 is the size of the counter area appended below: 4 for its info header, 4 for the entry
  // header and 4 for the counter. Change both together.
  putLittleEndian(&image, 10, values.securityCounter ? 12 : 0, 2);
  putLittleEndian(&image, 12, values.imageSize, 4);
  putLittleEndian(&image, 16, values.flags, 4);
  image[20] = values.major;
  image[21] = values.minor;
  putLittleEndian(&image, 22, values.revision, 2);
  putLittleEndian(&image, 24, values.build, 4);
  if (values.securityCounter) {
    Bytes counter(4);
    putLittleEndian(&counter, 0, values.counter, 4);
    appendTlvArea(&image, 0x6908, {{0x50, counter}});
  }
  // This area comes last, after the counter area if there is one. Its 32 bytes are a fixed fill,
  // not computed from the image.
  appendTlvArea(&image, 0x6907, {{0x10, Bytes(32, 0x5A)}});
  return image;
}

Bytes espAppDescriptor(const EspAppValues& values) {
  Bytes desc(256, 0);
  putLittleEndian(&desc, 0, 0xABCD5432, 4);
  putLittleEndian(&desc, 4, values.secureVersion, 4);
  // Each entry is a text with its offset and field size; the time stands before the date.
  const std::pair<const std::string*, std::pair<size_t, size_t>> strings[] = {
      {&values.version, {16, 32}}, {&values.projectName, {48, 32}}, {&values.time, {80, 16}},
      {&values.date, {96, 16}},    {&values.idfVersion, {112, 32}}};
  for (const auto& [text, place] : strings) {
    const Bytes field = stringField(*text, place.second);
    std::copy(field.begin(), field.end(), desc.begin() + place.first);
  }
  std::fill(desc.begin() + 144, desc.begin() + 176, values.shaByte);
  return desc;
}

Bytes espBootImage(const EspBootValues& values) {
  // The descriptor's 80 bytes start at 0x20, so every descriptor offset below is added to `at`.
  Bytes image(0x20 + 80, 0);
  image[0] = 0xE9;
  image[1] = 3;  // segments
  Bytes& desc = image;
  const size_t at = 0x20;
  desc[at] = 0x50;
  desc[at + 3] = values.secureVersion;
  putLittleEndian(&desc, at + 4, values.version, 4);
  const Bytes idf = stringField(values.idfVersion, 32);
  std::copy(idf.begin(), idf.end(), desc.begin() + at + 8);
  const Bytes dateTime = stringField(values.dateTime, 24);
  std::copy(dateTime.begin(), dateTime.end(), desc.begin() + at + 40);
  return image;
}

ZephyrEntry zephyrUint(uint16_t id, uint32_t value) {
  Bytes data(4);
  putLittleEndian(&data, 0, value, 4);
  return {static_cast<uint16_t>(id), data};
}

// The type sits in the tag's top four bits, so id 3 gives 0x1003 and ids must stay below 0x1000.
// The closing zero counts in the length: "abc" takes 4 bytes.
ZephyrEntry zephyrString(uint16_t id, const std::string& text) {
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  return {static_cast<uint16_t>(1 << 12 | id), data};
}

ZephyrEntry zephyrBytes(uint16_t id, const Bytes& bytes) {
  return {static_cast<uint16_t>(2 << 12 | id), bytes};
}

Bytes zephyrBlock(const std::vector<ZephyrEntry>& entries) {
  Bytes block(8);
  putLittleEndian(&block, 0, 0xB9863E5A7EA46046, 8);
  for (const ZephyrEntry& entry : entries) {
    const size_t at = block.size();
    block.resize(at + 4);
    putLittleEndian(&block, at, entry.tag, 2);
    putLittleEndian(&block, at + 2, entry.data.size(), 2);
    block.insert(block.end(), entry.data.begin(), entry.data.end());
    // Pads to a multiple of four after the unpadded length is stored: 5 data bytes in the first
    // entry end at 17, and (17 + 3) / 4 * 4 = 20.
    block.resize((block.size() + 3) / 4 * 4, 0);
  }
  block.insert(block.end(), {0xFF, 0xFF, 0, 0});
  return block;
}

std::vector<std::string> fieldTexts(const FoundHeader& header) {
  std::vector<std::string> texts;
  for (const auto& [name, field] : header.fields) texts.push_back(name + "=" + fieldText(field));
  return texts;
}

MemoryView piecesView(const std::vector<std::pair<uint64_t, Bytes>>& pieces) {
  // The reader holds a shared copy, so the view still works once `pieces` is gone.
  auto held = std::make_shared<std::vector<std::pair<uint64_t, Bytes>>>(pieces);
  MemoryView view;
  for (const auto& [address, bytes] : pieces) view.spans.push_back({address, bytes.size()});
  view.read = [held](uint64_t at, uint8_t* buffer, size_t size) {
    for (const auto& [address, bytes] : *held) {
      // Subtracting instead of adding avoids overflow near the top of the address range. A read
      // must lie in one piece: with 16 bytes at 0x100, 8 bytes from 0x108 succeed and 9 fail, even
      // if another piece adjoins.
      if (at >= address && at - address <= bytes.size() && size <= bytes.size() - (at - address)) {
        std::copy_n(bytes.begin() + (at - address), size, buffer);
        return true;
      }
    }
    return false;
  };
  return view;
}

Bytes headerTestData(const std::string& name) {
  const std::string bytes = sourceFile("image/headers/testdata/" + name);
  return Bytes(bytes.begin(), bytes.end());
}
