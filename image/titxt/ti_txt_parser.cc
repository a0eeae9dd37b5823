#include "image/titxt/ti_txt_parser.h"

#include "image/hex_digits.h"
#include "image/printable_text.h"

namespace {

uint8_t digitOf(char c) { return hex_digits::kHexDigits[static_cast<unsigned char>(c)]; }

}  // namespace

bool TiTxtParser::feed(const char* text, size_t size) {
  for (size_t i = 0; i < size && state_ == State::kGoing; ++i) {
    const char c = text[i];
    switch (place_) {
      case Place::kData: inData(c); break;
      case Place::kLineStart: atLineStart(c); break;
      case Place::kAddress: inAddress(c); break;
      case Place::kAfterAddress: afterAddress(c); break;
      case Place::kAfterQuit: afterQuit(c); break;
    }
  }
  return state_ == State::kGoing;
}

void TiTxtParser::finish() {
  if (state_ != State::kGoing) return;
  // The last line without its line feed ends as a line that has one.
  if (place_ != Place::kLineStart && place_ != Place::kAfterQuit) feed("\n", 1);
  if (state_ == State::kGoing) state_ = place_ == Place::kAfterQuit ? State::kQuit : State::kEnded;
}

bool TiTxtParser::failLine(const std::string& what) {
  fault_ = "line " + std::to_string(line_) + " " + what;
  pending_ = -1;
  // The whole bytes before the fault are the section's.
  if (!flush()) return false;
  state_ = State::kFault;
  return false;
}

bool TiTxtParser::flush() {
  if (heldCount_ == 0) return true;
  const size_t count = heldCount_;
  heldCount_ = 0;
  if (!sink_.bytes(held_, count)) return true;
  state_ = State::kStopped;
  return false;
}

bool TiTxtParser::commit() {
  held_[heldCount_++] = static_cast<uint8_t>(pending_);
  pending_ = -1;
  return heldCount_ < sizeof held_ || flush();
}

bool TiTxtParser::startSection() {
  ++line_;
  place_ = Place::kLineStart;
  inSection_ = true;
  if (!sink_.section(address_, line_ - 1)) return true;
  state_ = State::kStopped;
  return false;
}

bool TiTxtParser::atLineStart(char c) {
  if (c == '\n') {
    ++line_;
    return true;
  }
  if (isBlank(c)) return true;
  if (c == '@') {
    place_ = Place::kAddress;
    address_ = 0;
    addressDigits_ = 0;
    return true;
  }
  if (c == 'q' || c == 'Q') {
    place_ = Place::kAfterQuit;
    return true;
  }
  if (digitOf(c) == 0xFF) {
    return failLine("starts with " + characterText(c) + ", as no TI-TXT line does");
  }
  if (!inSection_) return failLine("holds bytes before any @ADDRESS line");
  place_ = Place::kData;
  return inData(c);
}

bool TiTxtParser::inAddress(char c) {
  const uint8_t digit = digitOf(c);
  if (digit != 0xFF) {
    if (addressDigits_ == 8) return failLine("gives an address of more than 8 hex digits");
    address_ = address_ << 4 | digit;
    ++addressDigits_;
    return true;
  }
  if (c != '\n' && !isBlank(c)) return failLine("holds " + characterText(c) + " in its address");
  if (addressDigits_ == 0) return failLine("has no address after '@'");
  if (c == '\n') return startSection();
  place_ = Place::kAfterAddress;
  return true;
}

bool TiTxtParser::afterAddress(char c) {
  if (c == '\n') return startSection();
  if (isBlank(c)) return true;
  return failLine("holds " + characterText(c) + " after its address");
}

bool TiTxtParser::inData(char c) {
  const uint8_t digit = digitOf(c);
  if (digit != 0xFF) {
    if (pending_ >= 0) return failLine("holds a byte of more than two hex digits");
    if (half_ == 0) {
      half_ = 0x10 | digit;
      return true;
    }
    pending_ = static_cast<int>((half_ & 0xF) << 4 | digit);
    half_ = 0;
    return true;
  }
  if (c != '\n' && !isBlank(c)) {
    return failLine("holds " + characterText(c) + " among its bytes");
  }
  if (half_ != 0) return failLine("holds a byte of one hex digit");
  if (pending_ >= 0 && !commit()) return false;
  if (c != '\n') return true;
  ++line_;
  place_ = Place::kLineStart;
  return flush();
}

bool TiTxtParser::afterQuit(char c) {
  if (c == '\n') {
    state_ = State::kQuit;
    return false;
  }
  if (isBlank(c)) return true;
  return failLine("holds " + characterText(c) + " after q");
}
