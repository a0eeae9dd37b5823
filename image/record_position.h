// Where a record stands in its image file: a line of a text image or the
// byte offset of a binary image's record, never one read as the other.
#ifndef FWVER_IMAGE_RECORD_POSITION_H_
#define FWVER_IMAGE_RECORD_POSITION_H_

#include <cstdint>
#include <string>

struct RecordPosition {
  enum class Unit { kLine, kOffset };
  Unit unit = Unit::kOffset;
  uint64_t value = 0;  // a line counts from 1, an offset from 0

  static RecordPosition line(uint64_t number) { return {Unit::kLine, number}; }
  static RecordPosition offset(uint64_t at) { return {Unit::kOffset, at}; }
};

// "line 3" or "offset 20", as the reasons name a place.
inline std::string placeText(const RecordPosition& position) {
  return (position.unit == RecordPosition::Unit::kLine ? "line " : "offset ") +
         std::to_string(position.value);
}

#endif  // FWVER_IMAGE_RECORD_POSITION_H_
