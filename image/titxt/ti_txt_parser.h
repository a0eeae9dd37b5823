// The lines of TI-TXT text, read a character at a time so that blocks may
// cut them anywhere and a line of any length costs no memory:
//   @ADDR          a section starts at ADDR (1-8 hex digits)
//   XX XX XX ...   the section's next bytes, two hex digits each, apart
//   q              the text ends
// Spaces, tabs and carriage returns may stand around the fields, and a line
// may be empty. Any other line ends the text with a fault, the whole bytes
// before the fault the section's last.
#ifndef FWVER_IMAGE_TITXT_TI_TXT_PARSER_H_
#define FWVER_IMAGE_TITXT_TI_TXT_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <string>

class TiTxtParser {
 public:
  // What the text holds, in order.
  class Sink {
   public:
    virtual ~Sink() = default;
    // A section starts at `address`, on line `line`; true stops the text.
    virtual bool section(uint32_t address, uint64_t line) = 0;
    // The section's next `size` bytes; true stops the text.
    virtual bool bytes(const uint8_t* data, size_t size) = 0;
  };

  // How far the text went.
  enum class State {
    kGoing,    // more may follow
    kStopped,  // the sink stopped it
    kQuit,     // a "q" line ended it
    kFault,    // a line is no TI-TXT line: fault() says why
    kEnded,    // finish() found the end of the file
  };

  explicit TiTxtParser(Sink& sink) : sink_(sink) {}

  // Parses the next `size` characters while the text goes on; returns
  // whether it still does.
  bool feed(const char* text, size_t size);
  // The file ends after what was fed: its last line, cut short or not, is
  // taken as it stands.
  void finish();

  State state() const { return state_; }
  // Why a line is no TI-TXT line ("line 4 holds 'G' among its bytes").
  const std::string& fault() const { return fault_; }

 private:
  // Where in its line the parser stands.
  enum class Place { kLineStart, kAddress, kAfterAddress, kData, kAfterQuit };

  // One character in each place; false once the text ended.
  bool atLineStart(char c);
  bool inAddress(char c);
  bool afterAddress(char c);
  bool inData(char c);
  bool afterQuit(char c);
  // Ends the text with a fault on the current line: `what` after "line N ".
  bool failLine(const std::string& what);
  // Hands the bytes held to the sink; false when it stopped the text.
  bool flush();
  // Holds the byte just read, which a space or the line's end made whole;
  // false when the sink stopped the text.
  bool commit();
  // The address line ended: its section starts.
  bool startSection();

  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  Sink& sink_;
  State state_ = State::kGoing;
  Place place_ = Place::kLineStart;
  std::string fault_;
  uint64_t line_ = 1;
  bool inSection_ = false;
  // The address being read: its value and digits.
  uint32_t address_ = 0;
  int addressDigits_ = 0;
  // A byte's first digit read (0x10 | digit), or 0; and a byte of two
  // digits that no space or line end has yet made whole, or -1.
  unsigned half_ = 0;
  int pending_ = -1;
  uint8_t held_[256];
  size_t heldCount_ = 0;
};

#endif  // FWVER_IMAGE_TITXT_TI_TXT_PARSER_H_
