#include "image/headers/zephyr_bindesc.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "image/headers/header_bytes.h"
#include "image/little_endian.h"

namespace {

constexpr uint16_t kTypeUint = 0;
constexpr uint16_t kTypeString = 1;
constexpr uint16_t kTypeBytes = 2;
constexpr uint16_t kAppVersionString = 0x800;
constexpr uint16_t kKernelVersionString = 0x900;

// The standard descriptors' ids and names.
struct DescriptorName {
  uint16_t id;
  const char* name;
};
constexpr DescriptorName kDescriptorNames[] = {
    {0x800, "app_version_string"},     {0x801, "app_version_major"},
    {0x802, "app_version_minor"},      {0x803, "app_version_patchlevel"},
    {0x804, "app_version_number"},     {0x805, "app_build_version"},
    {0x900, "kernel_version_string"},  {0x901, "kernel_version_major"},
    {0x902, "kernel_version_minor"},   {0x903, "kernel_version_patchlevel"},
    {0x904, "kernel_version_number"},  {0x905, "kernel_build_version"},
    {0xa00, "build_time_year"},        {0xa01, "build_time_month"},
    {0xa02, "build_time_day"},         {0xa03, "build_time_hour"},
    {0xa04, "build_time_minute"},      {0xa05, "build_time_second"},
    {0xa06, "build_time_unix"},        {0xa07, "build_date_time_string"},
    {0xa08, "build_date_string"},      {0xa09, "build_time_string"},
    {0xb00, "host_name"},              {0xb01, "c_compiler_name"},
    {0xb02, "c_compiler_version"},     {0xb03, "cxx_compiler_name"},
    {0xb04, "cxx_compiler_version"},
};

// One entry of a block: its tag and value.
struct Entry {
  uint16_t tag = 0;
  HeaderField value;
};

// The value of an entry of `type` from its `data`; none when the type is
// unknown or the data do not fit it.
std::optional<HeaderField> entryValue(uint16_t type, const std::vector<uint8_t>& data) {
  switch (type) {
    case kTypeUint:
      if (data.size() != 4) return std::nullopt;
      return numberField(littleEndian32(data.data()));
    case kTypeString: {
      std::optional<std::string> text = fieldString(data.data(), data.size());
      if (!text) return std::nullopt;
      return textField(std::move(*text));
    }
    case kTypeBytes: return bytesField(data);
    default: return std::nullopt;
  }
}

// Reads `size` bytes `offset` bytes into the block at `address`, which may
// not take more than its most bytes.
bool readInBlock(const MemoryView& view, uint64_t address, uint64_t offset, uint8_t* buffer,
                 size_t size) {
  const std::optional<uint64_t> at = addressAfter(address, offset);
  return offset + size <= kMostZephyrBlockBytes && at && view.read(*at, buffer, size);
}

// Walks the entries of the block at `address` up to its end tag: none when
// one is not an entry; otherwise the entries, `*used` the bytes of the
// block with its end tag.
std::optional<std::vector<Entry>> walkEntries(const MemoryView& view, uint64_t address,
                                              uint64_t* used) {
  std::vector<Entry> entries;
  for (uint64_t at = 8;;) {
    uint8_t head[4];
    if (!readInBlock(view, address, at, head, 2)) return std::nullopt;
    const uint16_t tag = littleEndian16(head);
    if (tag == kZephyrEndTag) {
      *used = at + 2;
      return entries;
    }
    if (!readInBlock(view, address, at, head, 4)) return std::nullopt;
    const uint16_t length = littleEndian16(head + 2);
    const uint64_t padded = (uint64_t{length} + 3) / 4 * 4;
    std::vector<uint8_t> data(padded);
    if (!readInBlock(view, address, at + 4, data.data(), data.size())) return std::nullopt;
    data.resize(length);
    std::optional<HeaderField> value = entryValue(tag >> 12, data);
    if (!value) return std::nullopt;
    entries.push_back({tag, std::move(*value)});
    at += 4 + padded;
  }
}

// The entry of `tag` among `entries`, or none.
const Entry* entryTagged(const std::vector<Entry>& entries, uint16_t tag) {
  for (const Entry& entry : entries) {
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string zephyrDescriptorName(uint16_t id) {
  for (const DescriptorName& known : kDescriptorNames) {
    if (known.id == id) return known.name;
  }
  char name[16];
  std::snprintf(name, sizeof name, "id_0x%03x", id & 0xfffu);
  return name;
}

std::optional<FoundHeader> recogniseZephyr(const MemoryView& view, uint64_t address) {
  uint8_t magic[8];
  if (address % 4 != 0 || !view.read(address, magic, sizeof magic)) return std::nullopt;
  if ((uint64_t{littleEndian32(magic + 4)} << 32 | littleEndian32(magic)) != kZephyrMagic) {
    return std::nullopt;
  }
  uint64_t used = 0;
  const std::optional<std::vector<Entry>> entries = walkEntries(view, address, &used);
  if (!entries) return std::nullopt;
  FoundHeader found;
  found.kind = HeaderKind::kZephyr;
  found.address = address;
  found.size = used;
  const Entry* version = entryTagged(*entries, kTypeString << 12 | kAppVersionString);
  if (!version) version = entryTagged(*entries, kTypeString << 12 | kKernelVersionString);
  if (version) found.version = version->value.text;
  // Each descriptor once, by name: a tag given again is the first one's.
  std::set<std::string> named;
  if (version) named.insert(zephyrDescriptorName(version->tag & 0xfff));
  for (const Entry& entry : *entries) {
    std::string name = zephyrDescriptorName(entry.tag & 0xfff);
    if (!named.insert(name).second) continue;
    found.fields.push_back({std::move(name), entry.value});
  }
  return found;
}
