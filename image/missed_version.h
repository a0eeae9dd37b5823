// What a reading saw on its way through an image that gave no version, and
// the one sentence that tells a user why.
#ifndef FWVER_IMAGE_MISSED_VERSION_H_
#define FWVER_IMAGE_MISSED_VERSION_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/reason_code.h"
#include "image/record_position.h"
#include "version/version_layout.h"
#include "version/version_locations.h"

// The most data bytes that one kind of record carries ("an S2 line", 251),
// as a reason names it; none for records of any length. `formatMost` is
// what the records of the whole format carry at that address: a location
// that needs more can never be read from such a file, and only then does
// the reason name the limit.
struct RecordLimit {
  const char* what = nullptr;
  uint32_t mostDataBytes = 0;
  uint32_t formatMost = 0;
};

// How the lines of a text format start, and what it is called, for the
// reasons that name them: {"S-record", 'S'}.
struct TextSyntax {
  const char* name;
  char recordStart;
  // objcopy writes the format's records with 16 data bytes, and has no
  // option for more: a record too short for that is told how to read it.
  bool objcopyWrites16 = false;
};

// What a reader found wrong with a file of its format, that no record
// tells: its code, and the sentence of the reader that knows the format.
struct FormatFault {
  ReasonCode code;
  std::string text;
};

// Where the bytes of an image stand, when no location's field has a byte
// among them, and the option that places them ("--base").
struct ImageSpan {
  uint64_t first;
  uint64_t last;
  const char* placedBy;
};

// Why a file gave no version: its code and its sentence.
struct NoVersionReason {
  ReasonCode code;
  std::string text;
};

// The near misses of one file, each the first of its kind.
struct MissedVersion {
  // A record that starts at a location but is too short to hold the version.
  struct ShortRecord {
    uint32_t address;
    uint64_t dataLength;
    uint32_t versionOffset;  // where at the location the version is read
    uint64_t required;
    RecordPosition at;
    std::string section;  // ELF: the section's name; "" for any other record
    uint32_t versionBytes = 4;  // the layout's bytes
    RecordLimit limit = {};     // what the record's kind carries at the most
  };
  // A record at a location whose version bytes the layout refuses.
  struct RefusedVersion {
    uint32_t address;
    uint32_t versionOffset;
    VersionLayout layout;
    LayoutRefusal refusal;
    RecordPosition at;
    std::string section;  // ELF: the section's name; "" for any other record
  };
  // A line at a location that is no whole S-record line.
  struct DamagedLine {
    enum Kind { kNotHexDigit, kCut, kCutByTextEnd, kShortCount };
    uint64_t line;
    Kind kind;
    uint8_t character;  // kNotHexDigit: the character where a digit belongs;
                        // kShortCount: the count
  };
  // A record that covers a location without starting there.
  struct CoveringRecord {
    uint32_t start;
    uint64_t end;  // its last byte's address (at most 0xFFFFFFFF)
    uint32_t location;
    RecordPosition at;
    std::string section;  // ELF: the section's name; "" for any other record
  };

  // Read by address: why a location's version field gave no version.
  struct FieldMiss {
    enum Kind { kNotHeld, kHeldInPart, kErased, kRefused };
    uint64_t start = 0;  // the field's first byte's address
    uint32_t size = 0;
    uint32_t location = 0;  // the location's address and offset, which place it
    uint32_t offset = 0;
    Kind kind = kNotHeld;
    uint32_t heldBytes = 0;  // kHeldInPart: how many the records hold
    VersionLayout layout;    // kRefused: the layout that refuses the bytes
    LayoutRefusal refusal;
  };

  std::optional<RefusedVersion> refused;
  std::optional<ShortRecord> shortRecord;
  std::optional<CoveringRecord> covering;
  std::optional<DamagedLine> damaged;          // cut short or not hex
  std::optional<uint64_t> lineCutByTextEnd;    // the line a 0x1A cuts short
  uint64_t checksumFailures = 0;      // lines at a location that fail it
  std::vector<uint64_t> checksumLines;  // the first few of them
  std::optional<uint64_t> textEnd;    // offset of a 0x1A that ends the text
  uint64_t bytesAfterTextEnd = 0;
  bool emptyFile = false;       // the file holds no byte
  bool noRecordLine = false;  // read as text, no line starts as a record
  const TextSyntax* syntax = nullptr;  // read as text: the format's lines
  bool byAddress = false;  // read by address: `fields` says why each location gave none
  std::vector<FieldMiss> fields;
  // When no field has a byte in the image: where its bytes stand.
  std::optional<ImageSpan> imageSpan;
  // Why the format's own structure ended the reading, which may have cut
  // the records before it short: a damaged or cut record, block, header or line,
  // a DFU suffix that is refused or whose CRC fails.
  std::optional<FormatFault> structureFault;
  // What the file is not, or what it lacks, told once its records tell
  // nothing: no file of the format, tables that cannot be read, no block
  // of the family asked for.
  std::optional<FormatFault> fileFault;

  // Notes a record of `dataLength` data bytes that starts at `address`, at
  // `at`, that gave no version: short, covering, refused or none of them,
  // by the locations of `set`. `leadingData`, as decideRecord takes it,
  // tells a refused one; `limit` is what a record of its kind carries.
  void noteRecord(const LocationSet& set, uint32_t address, uint64_t dataLength,
                  RecordPosition at, const uint8_t* leadingData = nullptr,
                  RecordLimit limit = {});
  // The same, with the record's place asked of `at` only when it is noted:
  // a text reading counts lines only for the few lines it names.
  void noteRecord(const LocationSet& set, uint32_t address, uint64_t dataLength,
                  const std::function<RecordPosition()>& at, const uint8_t* leadingData,
                  RecordLimit limit);
  // Notes a line at a location that is cut short, holds a character where
  // a hex digit belongs, or counts too few bytes for its address.
  void noteDamagedLine(const DamagedLine& line);
  // Notes a line at a location whose checksum fails.
  void noteChecksumFailure(uint64_t line);
  // Notes how a text reading of a file of `fileSize` bytes in `syntax`
  // ended: at the 0x1A at `textEnd`, when one ended it early; and whether
  // any line started as the format's records do.
  void noteTextEnd(const TextSyntax& syntax, std::optional<uint64_t> textEnd, uint64_t fileSize,
                   bool recordLine);
};

// The most telling reason of `missed`, at the locations of `set`: its code,
// and its sentence in a user's words, without the name.
NoVersionReason explainNoVersion(const MissedVersion& missed, const LocationSet& set);

// The sentence alone of explainNoVersion.
std::string noVersionReason(const MissedVersion& missed, const LocationSet& set);

// "the record at offset N runs past the end of the file": a file's last
// record, cut short at `offset`.
std::string cutRecordReason(uint64_t offset);

// Read by address, a version found: the whole fields that were passed over
// before its location, "0x82000-0x82003 is erased (every byte 0xFF)"; ""
// when there were none.
std::string passedOverText(const MissedVersion& missed);

#endif  // FWVER_IMAGE_MISSED_VERSION_H_
