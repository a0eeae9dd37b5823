// A line of a text image that its decoder refuses, as a memory walk notes
// it: the walk passes over it, as a reading by address does, and the
// memory keeps why it may lack the line's bytes.
#ifndef FWVER_IMAGE_TEXT_LINE_FAULT_H_
#define FWVER_IMAGE_TEXT_LINE_FAULT_H_

#include <cstdint>
#include <string_view>

#include "image/image_memory.h"

// Notes `line`, number `number`, of a `format` file ("S-record") in
// `memory`, unless it holds nothing but blanks.
void noteRefusedLine(std::string_view line, uint64_t number, const char* format,
                     ImageMemory* memory);

#endif  // FWVER_IMAGE_TEXT_LINE_FAULT_H_
