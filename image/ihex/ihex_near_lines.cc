#include "image/ihex/ihex_near_lines.h"

#include "image/ihex/ihex_scan_plan.h"

namespace {

// The most data bytes of a record whose count's first digit is 0 or 1.
constexpr uint32_t kNarrowMostBytes = 31;

// The low nibble of the characters that spell the hex digit `digit`: a
// decimal digit's own, a letter's that of 'A' to 'F' (and 'a' to 'f').
unsigned lowNibbleOf(unsigned digit) { return digit < 10 ? digit : digit - 9; }

// The high bytes under which an address lies at most `below` under one of
// the locations, each once.
struct HighBytes {
  size_t count = 0;
  uint8_t values[kMostNearHighBytes] = {};
  bool overflow = false;

  // The bit of `value`'s high byte, added if it is new.
  uint8_t bitOf(uint32_t value) {
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    for (size_t i = 0; i < count; ++i) {
      if (values[i] == high) return static_cast<uint8_t>(1u << i);
    }
    if (count == kMostNearHighBytes) {
      overflow = true;
      return 0;
    }
    values[count] = high;
    return static_cast<uint8_t>(1u << count++);
  }
};

}  // namespace

IhexNearLines makeIhexNearLines(const uint16_t* lowBits, size_t count, uint32_t reach) {
  IhexNearLines lines;
  HighBytes highBytes;
  const uint32_t wideBelow = kIhexMostBelow + reach;
  const uint32_t narrowBelow = kNarrowMostBytes - 1 + reach;
  for (size_t i = 0; i < count; ++i) {
    for (uint32_t step = 0; step <= wideBelow && step <= 0xFFFF; ++step) {
      const uint32_t address = (lowBits[i] - step) & 0xFFFF;
      const uint8_t bit = highBytes.bitOf(address);
      if (highBytes.overflow) return lines;
      lines.firstDigit[lowNibbleOf(address >> 12)] |= bit;
      lines.secondDigit[lowNibbleOf(address >> 8 & 0xF)] |= bit;
      if (step <= narrowBelow) lines.thirdDigit[lowNibbleOf(address >> 4 & 0xF)] |= bit;
    }
  }
  for (unsigned n = 1; n <= 7; ++n) lines.typeRecord[n] = 0xFF;
  lines.usable = true;
  return lines;
}
