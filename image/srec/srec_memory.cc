#include "image/srec/srec_memory.h"

#include <string_view>

#include "image/srec/srecord_line.h"
#include "image/text_line_fault.h"
#include "read/line_blocks.h"

ReadEnd srecMemory(File& file, const ReadRequest& /*request*/, ImageMemory* memory) {
  SRecordLine record;
  uint64_t lineNumber = 1;
  return forEachTextLine(file, [&](std::string_view line) {
    record.reset();
    // A line that decoding refuses holds no bytes; S0, S5, S7-S9 hold none
    // of the image's.
    if (!decodeSRecordLine(record, line)) {
      // Only a data line's refusal loses bytes (an S6 count line, say, is
      // refused and holds none).
      const bool data = line.size() < 2 || line[0] != 'S' || (line[1] >= '1' && line[1] <= '3');
      if (data) noteRefusedLine(line, lineNumber, "S-record", memory);
    } else if (record.type >= 1 && record.type <= 3) {
      memory->addBytes(record.address, record.data.data(),
                       static_cast<size_t>(record.dataLength));
    }
    ++lineNumber;
    return false;
  });
}
