#include "image/ihex/ihex_memory.h"

#include <cstdint>
#include <string_view>

#include "image/ihex/ihex_line.h"
#include "image/text_line_fault.h"
#include "read/line_blocks.h"

ReadEnd ihexMemory(File& file, const ReadRequest& /*request*/, ImageMemory* memory) {
  IhexRecord record{};
  uint32_t base = 0;
  uint64_t lineNumber = 1;
  return forEachTextLine(file, [&](std::string_view line) {
    ++lineNumber;
    if (!decodeIhexLine(record, line)) {  // refused: no bytes, no base
      noteRefusedLine(line, lineNumber - 1, "Intel HEX", memory);
      return false;
    }
    const uint32_t value = uint32_t{record.data[0]} << 8 | record.data[1];
    switch (record.type) {
      case kIhexData:
        // The record's bytes run on from its address, past 64 KiB of its
        // base, as the reading takes them.
        memory->addBytes(base + record.offset, record.data, record.count);
        return false;
      case kIhexEndOfFile:
        return true;
      case kIhexSegmentBase:
        if (record.count == 2) base = value << 4;
        return false;
      case kIhexLinearBase:
        if (record.count == 2) base = value << 16;
        return false;
      default:
        return false;
    }
  });
}
