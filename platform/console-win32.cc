#include "platform/console-win32.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/utf16.h"

namespace {

// The number of bytes at the end of `text` that begin a UTF-8 sequence
// which the end cuts short.
size_t cutSequenceLength(const char* text, size_t size) {
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// A stream buffer that writes its UTF-8 text to a console in UTF-16, line
// ends as "\r\n" as the C library's text mode writes them.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }

 protected:
  int_type overflow(int_type c) override {
    // A sequence that the full buffer cuts is kept for the next write.
    if (!writeBuffer(cutSequenceLength(pbase(), pptr() - pbase()))) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override { return writeBuffer(0) ? 0 : -1; }

 private:
  // Writes the buffer but its last `keep` bytes, which move to its start.
  bool writeBuffer(size_t keep) {
    const size_t size = pptr() - pbase();
    std::u16string units;
    for (char16_t unit : utf16FromUtf8(std::string_view(pbase(), size - keep))) {
      if (unit == u'\n') units += u'\r';
      units += unit;
    }
    const bool written = writeUnits(units);
    std::char_traits<char>::move(buffer_, pbase() + size - keep, keep);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(keep));
    return written;
  }

  // Writes `units` in pieces the console takes, a surrogate pair whole.
  bool writeUnits(const std::u16string& units) {
    for (size_t at = 0; at < units.size();) {
      DWORD piece = static_cast<DWORD>(std::min<size_t>(units.size() - at, 8192));
      if (at + piece < units.size() && units[at + piece - 1] >= 0xD800 &&
          units[at + piece - 1] <= 0xDBFF) {
        --piece;
      }
      DWORD written = 0;
      if (!WriteConsoleW(console_, units.data() + at, piece, &written, nullptr) ||
          written == 0) {
        return false;
      }
      at += written;
    }
    return true;
  }

  HANDLE console_;
  char buffer_[4096];
};

// Sends `stream` to the console `handle` stands for, if it stands for one.
void writeToConsole(std::ostream& stream, DWORD handle) {
  const HANDLE console = GetStdHandle(handle);
  DWORD mode;
  if (console == INVALID_HANDLE_VALUE || console == nullptr || !GetConsoleMode(console, &mode)) {
    return;
  }
  stream.flush();
  // Never freed: the standard streams are flushed once more as the process
  // exits, after any object of this file would already be gone.
  stream.rdbuf(new ConsoleBuffer(console));
}

}  // namespace

void writeUtf8ToConsoles() {
  writeToConsole(std::cout, STD_OUTPUT_HANDLE);
  writeToConsole(std::cerr, STD_ERROR_HANDLE);
}
