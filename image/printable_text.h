// Bytes from inside a file, made safe to write to a terminal: a section
// name that a hostile file fills with escape sequences shows them as text.
#ifndef FWVER_IMAGE_PRINTABLE_TEXT_H_
#define FWVER_IMAGE_PRINTABLE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

// `bytes` with each byte outside printable ASCII (0x20-0x7E), and the
// backslash that starts an escape, written as \xNN (upper-case hex):
// "v\x1B[2J" for the name that holds ESC [ 2 J.
std::string printableText(std::string_view bytes);

// A file name as fwver writes it: each control character, C0 (0x00-0x1F),
// DEL (0x7F) and C1 as UTF-8 spells it (0xC2 0x80-0x9F, both bytes), as
// \xNN, so that a name cannot forge a line or steer a terminal; every other
// byte, a backslash and the rest of UTF-8 too, stays as it is.
std::string nameText(std::string_view name);

// A character as a reason names it: a printable one quoted ("'G'"), any
// other by value ("the byte 0x07").
std::string characterText(uint8_t c);

#endif  // FWVER_IMAGE_PRINTABLE_TEXT_H_
