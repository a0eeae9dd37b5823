#include "image/text_line_fault.h"

#include <string>

void noteRefusedLine(std::string_view line, uint64_t number, const char* format,
                     ImageMemory* memory) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  memory->noteFault(FormatFault{ReasonCode::kDamagedLine,
                                "line " + std::to_string(number) + " is no " + format +
                                    " line, or fails its checksum"});
}
