#include "version/version_layout.h"


namespace {

// The layouts of a fixed size, by name.
constexpr struct {
  const char* name;
  LayoutKind kind;
  uint8_t size;
} kFixedLayouts[] = {
    {"2301", LayoutKind::k2301, 4},     {"0123", LayoutKind::k0123, 4},
    {"3210", LayoutKind::k3210, 4},     {"mcuboot", LayoutKind::kMcuboot, 8},
    {"u32le", LayoutKind::kU32le, 4},   {"u32be", LayoutKind::kU32be, 4},
};

// The N of "str:N" or "hex:N" after `prefix`, from 1 to `most`; 0 when
// `name` is not of that form.
size_t sizeAfter(std::string_view name, std::string_view prefix, size_t most) {
  if (name.substr(0, prefix.size()) != prefix) return 0;
  const std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 2) return 0;
  size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value <= most ? value : 0;
}

bool printable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

std::optional<VersionLayout> layoutNamed(std::string_view name) {
  for (const auto& fixed : kFixedLayouts) {
    if (name == fixed.name) return VersionLayout{fixed.kind, fixed.size, true};
  }
  if (const size_t n = sizeAfter(name, "str:", kMostStringBytes)) {
    return VersionLayout{LayoutKind::kString, static_cast<uint8_t>(n), true};
  }
  if (const size_t n = sizeAfter(name, "hex:", kMostHexBytes)) {
    return VersionLayout{LayoutKind::kHex, static_cast<uint8_t>(n), true};
  }
  return std::nullopt;
}

std::string layoutName(const VersionLayout& layout) {
  switch (layout.kind) {
    case LayoutKind::kString: return "str:" + std::to_string(layout.size);
    case LayoutKind::kHex: return "hex:" + std::to_string(layout.size);
    default: break;
  }
  for (const auto& fixed : kFixedLayouts) {
    if (layout.kind == fixed.kind) return fixed.name;
  }
  return "";
}

const char* layoutNames() {
  return "2301, 0123, 3210, mcuboot, u32le, u32be, str:N (N 1-64) or hex:N (N 1-32)";
}

size_t layoutNumbers(const VersionLayout& layout) {
  switch (layout.kind) {
    case LayoutKind::kU32le:
    case LayoutKind::kU32be: return 1;
    case LayoutKind::kString:
    case LayoutKind::kHex: return 0;
    default: return 4;
  }
}

std::string layoutFormText(const VersionLayout& layout) {
  switch (layout.kind) {
    case LayoutKind::kMcuboot: return "MAJOR.MINOR.REVISION+BUILD, as 1.2.3+4";
    case LayoutKind::kU32le:
    case LayoutKind::kU32be: return "one number 0-4294967295";
    case LayoutKind::kString:
      return "up to " + std::to_string(layout.size) + " printable ASCII characters";
    case LayoutKind::kHex:
      return std::to_string(2 * layout.size) + " lower-case hex digits";
    default: return "four numbers 0-255 with dots, as 1.2.3.4";
  }
}

std::optional<LayoutRefusal> layoutRefusal(const VersionLayout& layout, const uint8_t* bytes) {
  if (layout.kind != LayoutKind::kString) return std::nullopt;
  if (bytes[0] == 0) return LayoutRefusal{true, 0, 0};
  for (size_t i = 0; i < layout.size && bytes[i] != 0; ++i) {
    if (!printable(bytes[i])) return LayoutRefusal{false, i, bytes[i]};
  }
  return std::nullopt;
}
