#include "image/titxt/ti_txt_memory.h"

#include <cstdint>
#include <string_view>

#include "image/titxt/ti_txt_parser.h"
#include "read/line_blocks.h"

namespace {

// Places each section's bytes one after the other from its address.
class SectionBytes : public TiTxtParser::Sink {
 public:
  explicit SectionBytes(ImageMemory* memory) : memory_(memory) {}

  bool section(uint32_t address, uint64_t /*line*/) override {
    next_ = address;
    return false;
  }

  bool bytes(const uint8_t* data, size_t size) override {
    memory_->addBytes(next_, data, size);
    next_ += size;  // past 2^32 as the reading counts it: kept out of memory
    return false;
  }

 private:
  ImageMemory* memory_;
  uint64_t next_ = 0;  // the address of the section's next byte
};

}  // namespace

ReadEnd tiTxtMemory(File& file, const ReadRequest& /*request*/, ImageMemory* memory) {
  SectionBytes sections(memory);
  TiTxtParser parser(sections);
  LineBlocks blocks(file);
  for (std::string_view run; blocks.next(&run);) {
    // As the reading, nothing of a block that came back short: the file
    // was cut, whatever the block holds.
    if (blocks.end() == ReadEnd::kShrank) return ReadEnd::kShrank;
    if (!parser.feed(run.data(), run.size())) break;  // "q" or a fault
  }
  // The last line, without a line feed, counts at the file's end.
  if (parser.state() == TiTxtParser::State::kGoing && blocks.end() == ReadEnd::kEnd) {
    parser.finish();
  }
  if (parser.state() == TiTxtParser::State::kFault) {
    memory->noteFault(FormatFault{ReasonCode::kDamagedLine, parser.fault()});
  }
  return parser.state() == TiTxtParser::State::kGoing ? blocks.end() : ReadEnd::kEnd;
}
