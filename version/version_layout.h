// How the bytes at a location spell a version: the built-in order, and the
// layouts that a --location value names after a colon.
#ifndef FWVER_VERSION_VERSION_LAYOUT_H_
#define FWVER_VERSION_VERSION_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class LayoutKind : uint8_t {
  k2301,     // four bytes b0 b1 b2 b3 as b2.b3.b0.b1: the built-in order
  k0123,     // b0.b1.b2.b3, as stored
  k3210,     // b3.b2.b1.b0
  kMcuboot,  // u8 major, u8 minor, u16 revision, u32 build (little-endian): 1.2.3+4
  kU32le,    // one 32-bit number, little-endian
  kU32be,    // one 32-bit number, big-endian
  kString,   // printable ASCII up to the first NUL
  kHex,      // the bytes in lower-case hex
};

// One layout: its kind and how many bytes it reads.
struct VersionLayout {
  LayoutKind kind = LayoutKind::k2301;
  uint8_t size = 4;
  bool named = false;  // named by a --location value, so that reports name it

  bool operator==(const VersionLayout& other) const {
    return kind == other.kind && size == other.size && named == other.named;
  }
};

// The most bytes of str:N and of hex:N.
constexpr size_t kMostStringBytes = 64;
constexpr size_t kMostHexBytes = 32;

// The layout that `name` spells ("mcuboot", "str:32"), marked as named; none
// when it spells none.
std::optional<VersionLayout> layoutNamed(std::string_view name);

// The name of `layout` as --location spells it.
std::string layoutName(const VersionLayout& layout);

// The layouts' names, as a refusal lists them.
const char* layoutNames();

// How many numbers the versions of `layout` are made of: 4, 1, or 0 for a
// layout of text.
size_t layoutNumbers(const VersionLayout& layout);

// What the versions of `layout` look like, as a refusal of --expect says it
// ("four numbers 0-255 with dots, as 1.2.3.4").
std::string layoutFormText(const VersionLayout& layout);

// Why the bytes of a string hold no version: nothing before the NUL, or a
// byte that is not printable ASCII before it.
struct LayoutRefusal {
  bool empty = false;
  size_t at = 0;     // otherwise: the byte's index among the layout's bytes
  uint8_t byte = 0;  // and its value
};

// Why `layout` finds no version in `bytes` (its size of them); none when
// they hold one.
std::optional<LayoutRefusal> layoutRefusal(const VersionLayout& layout, const uint8_t* bytes);

#endif  // FWVER_VERSION_VERSION_LAYOUT_H_
