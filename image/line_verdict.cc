#include "image/line_verdict.h"

#include "image/hex_digits.h"
#include "read/candidate_scan.h"

LineVerdict checkHexDigits(std::string_view line, size_t from, size_t to) {
  bool cut = false;
  const size_t at = hex_digits::firstNonDigit(line, from, to, &cut);
  if (at == to) return {};
  return {cut ? LineFault::kCut : LineFault::kNotHexDigit, at};
}

void noteRefusedLine(const LineVerdict& verdict, std::string_view head, uint64_t line,
                     MissedVersion* missed) {
  switch (verdict.fault) {
    case LineFault::kNotHexDigit:
      missed->noteDamagedLine({line, MissedVersion::DamagedLine::kNotHexDigit,
                               static_cast<uint8_t>(head[verdict.at])});
      return;
    case LineFault::kCut: {
      // The head stops at its line's end: a 0x1A there ended the text.
      const bool textEnd = head.data()[head.size()] == kTextEnd;
      missed->noteDamagedLine({line, textEnd ? MissedVersion::DamagedLine::kCutByTextEnd
                                             : MissedVersion::DamagedLine::kCut, 0});
      return;
    }
    case LineFault::kChecksum:
      missed->noteChecksumFailure(line);
      return;
    case LineFault::kShortCount:
      missed->noteDamagedLine({line, MissedVersion::DamagedLine::kShortCount,
                               hex_digits::byteAt(head, verdict.at)});
      return;
    default:
      return;
  }
}
