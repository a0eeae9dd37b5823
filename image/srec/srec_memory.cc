#include "image/srec/srec_memory.h"

#include <string_view>

#include "image/srec/srecord_line.h"
#include "read/line_blocks.h"

ReadEnd srecMemory(File& file, const ReadRequest& /*request*/, ImageMemory* memory) {
  SRecordLine record;
  return forEachTextLine(file, [&](std::string_view line) {
    record.reset();
    // A line that decoding refuses holds no bytes; S0, S5, S7-S9 hold none
    // of the image's.
    if (decodeSRecordLine(record, line) && record.type >= 1 && record.type <= 3) {
      memory->addBytes(record.address, record.data.data(),
                       static_cast<size_t>(record.dataLength));
    }
    return false;
  });
}
