/*
 * Recognises an MCUboot header by following its own sizes to the TLV area, since the magic alone
 * proves little. recogniseMcuboot reads the fixed fields, walks the protected area if the header
 * gives it a size, requires the plain TLV info right after that, and only then decodes the version
 * and fields. A failed read or check gives nullopt.
 */
#include "image/headers/mcuboot_header.h"

#include <vector>

#include "image/headers/header_bytes.h"
#include "image/little_endian.h"
#include "version/version_class.h"

namespace {

constexpr size_t kHeaderBytes = 32;  // the header's fields, without its padding
constexpr uint16_t kTlvInfoMagic = 0x6907;
constexpr uint16_t kProtectedTlvInfoMagic = 0x6908;
constexpr uint16_t kSecurityCounterTlv = 0x50;

// The TLV info header at `address`: its magic and the area's size (the
// info header's 4 bytes with it).
struct TlvInfo {
  uint16_t magic = 0;
  uint16_t total = 0;
};

std::optional<TlvInfo> tlvInfoAt(const MemoryView& view, uint64_t address) {
  uint8_t bytes[4];
  if (!view.read(address, bytes, sizeof bytes)) return std::nullopt;
  return TlvInfo{littleEndian16(bytes), littleEndian16(bytes + 2)};
}

// Walks the protected TLV area of `size` bytes at `address`: false when an
// entry runs past it; the security counter into `*counter` when one is
// there.
bool walkProtectedTlvs(const MemoryView& view, uint64_t address, uint16_t size,
                       std::optional<uint32_t>* counter) {
  const std::optional<std::vector<uint8_t>> area = readHeaderBytes(view, address, size);
  if (!area) return false;
  // Starts past the info header, whose 4 bytes count towards size.
  size_t at = 4;
  while (at < size) {
    if (size - at < 4) return false;
    const uint16_t type = littleEndian16(area->data() + at);
    const uint16_t length = littleEndian16(area->data() + at + 2);
    at += 4;
    // Compared with what is left, so the sum cannot overflow. With size 12, the entry at 4 has its
    // data at 8, and a length of 4 ends exactly at 12; a length of 5 is refused.
    if (length > size - at) return false;
    // The first counter wins; a later one, or one whose length is not 4, is passed over without
    // refusing the area.
    if (type == kSecurityCounterTlv && length == 4 && !*counter) {
      *counter = littleEndian32(area->data() + at);
    }
    at += length;
  }
  return true;
}

// The header's fields, read from its first 32 bytes.
FoundHeader decodeHeader(const uint8_t* bytes, uint64_t address) {
  FoundHeader found;
  found.kind = HeaderKind::kMcuboot;
  found.address = address;
  const VersionLayout layout{LayoutKind::kMcuboot, 8, false};
  const VersionClass version = VersionClass::fromLayout(layout, bytes + 20, "");
  found.version = version.versionText();
  for (int64_t number : {version.ver1, version.ver2, version.ver3, version.ver4}) {
    found.numbers.push_back(static_cast<uint32_t>(number));
  }
  found.fields = {{"load_addr", numberField(littleEndian32(bytes + 4))},
                  {"header_size", numberField(littleEndian16(bytes + 8))},
                  {"image_size", numberField(littleEndian32(bytes + 12))},
                  {"flags", numberField(littleEndian32(bytes + 16))}};
  return found;
}

}  // namespace

std::optional<FoundHeader> recogniseMcuboot(const MemoryView& view, uint64_t address) {
  uint8_t bytes[kHeaderBytes];
  if (address % 4 != 0 || !view.read(address, bytes, sizeof bytes)) return std::nullopt;
  if (littleEndian32(bytes) != kMcubootMagic) return std::nullopt;
  const uint16_t headerSize = littleEndian16(bytes + 8);
  const uint16_t protectedSize = littleEndian16(bytes + 10);
  if (headerSize < kHeaderBytes) return std::nullopt;
  // The TLV area follows header and image: sizes 32 and 16 put it at offset 48. Widening to 64
  // bits first keeps the two sizes from wrapping before addressAfter checks the sum.
  std::optional<uint64_t> tlv =
      addressAfter(address, uint64_t{headerSize} + littleEndian32(bytes + 12));
  if (!tlv) return std::nullopt;
  std::optional<uint32_t> counter;
  if (protectedSize != 0) {
    const std::optional<TlvInfo> info = tlvInfoAt(view, *tlv);
    // The order matters: info is tested before it is dereferenced, and the area is walked only
    // once both sizes agree.
    if (protectedSize < 4 || !info || info->magic != kProtectedTlvInfoMagic ||
        info->total != protectedSize || !walkProtectedTlvs(view, *tlv, protectedSize, &counter)) {
      return std::nullopt;
    }
    tlv = addressAfter(*tlv, protectedSize);
  }
  // tlv is empty here if stepping over the protected area passed the top of memory.
  const std::optional<TlvInfo> info = tlv ? tlvInfoAt(view, *tlv) : std::nullopt;
  if (!info || info->magic != kTlvInfoMagic) return std::nullopt;
  FoundHeader found = decodeHeader(bytes, address);
  // Counts up to the end of the plain info header, not the entries after it: 32 + 16 + 4 = 52
  // without a protected area.
  found.size = *tlv - address + 4;  // the info's bytes lie below 2^64
  if (counter) found.fields.push_back({"security_counter", numberField(*counter)});
  return found;
}
