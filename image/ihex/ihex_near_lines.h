// What a near scan of Intel HEX text looks for, by table look-ups on the
// characters' low nibbles: the high byte of a line's address field that
// lies at most a record's data below a location, and, for a record of
// fewer than 32 data bytes, the address field's third digit too. Where the
// places of a CandidatePattern pass every address within 255 below a
// location, whatever the record's count, these pass few lines more than
// the ones a reading explains.
#ifndef FWVER_IMAGE_IHEX_IHEX_NEAR_LINES_H_
#define FWVER_IMAGE_IHEX_IHEX_NEAR_LINES_H_

#include <cstddef>
#include <cstdint>

// Each high byte that the tables know is one bit of their entries, so
// that a line passes when the entries of its characters share a bit.
constexpr size_t kMostNearHighBytes = 8;

// The last places before a scan's end, where a line's type runs past the
// end: the reading keeps every line that starts there and that the
// pattern's places pass, so that they decide there.
constexpr size_t kIhexNearTail = 8;

struct IhexNearLines {
  // Entry n: the bits of the high bytes whose first (second) digit can be
  // a character whose low nibble is n, a decimal digit or a letter of
  // either case.
  uint8_t firstDigit[16] = {};
  uint8_t secondDigit[16] = {};
  // Entry n: the bits of the high bytes under which a record of fewer than
  // 32 data bytes (a count whose first digit is 0 or 1) can lie near a
  // location with an address whose third digit can have low nibble n.
  uint8_t thirdDigit[16] = {};
  // Entry n: all bits where a type's second digit of low nibble n can be
  // 1 to 7, a record that may end the file or set the base.
  uint8_t typeRecord[16] = {};
  // More high bytes than the bits: the scan goes by the pattern's places.
  bool usable = false;
};

// The tables of the lines that a near scan must mark for the locations'
// low 16 bits `lowBits` (`count` of them): the data records that start at
// most their count less one, plus `reach`, below one, and the records of
// any other type that start at one.
IhexNearLines makeIhexNearLines(const uint16_t* lowBits, size_t count, uint32_t reach);

#endif  // FWVER_IMAGE_IHEX_IHEX_NEAR_LINES_H_
