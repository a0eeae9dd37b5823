// Why a match gave no version, as a stable name that a script can match
// without reading the sentence: --json's "reason_code". The names say what
// kind of thing was found, never which format: a dashboard reads them
// beside the match's "kind". The manual lists them all.
#ifndef FWVER_IMAGE_REASON_CODE_H_
#define FWVER_IMAGE_REASON_CODE_H_

#include <vector>

enum class ReasonCode {
  // What the file as a whole is.
  kEmptyFile,          // "empty_file": it holds no byte
  kNotFormat,          // "not_format": it is no file of its format
  kTextEndsFirst,      // "text_end_before_records": a 0x1A before any record
  kTextEnd,            // "text_end": a 0x1A ends the text, bytes after it
  kDamagedStructure,   // "damaged_structure": the format's own structure ends
                       // the reading (a block, header, table or line)
  kCrcMismatch,        // "crc_mismatch": the file's CRC does not hold
  kFamilyAbsent,       // "family_absent": no block of the family asked for
  // What the records at or near a location are.
  kRefusedVersion,     // "refused_version": the layout refuses its bytes
  kShortRecord,        // "short_record": too short to hold the version
  kLineCutByTextEnd,   // "line_cut_by_text_end"
  kDamagedLine,        // "damaged_line": cut short or not hex
  kChecksumFailed,     // "checksum_failed": lines at locations fail it
  kCoveringRecord,     // "covering_record": covers a location, starts below
  kCutRecord,          // "cut_record": runs past the end of the file
  kNoRecordAtLocation, // "no_record_at_location"
  // Read by address: the first location's field.
  kFieldNotHeld,       // "field_not_held"
  kFieldHeldInPart,    // "field_held_in_part"
  kFieldErased,        // "field_erased": every byte 0xFF
  kFieldRefused,       // "field_refused": the layout refuses its bytes
  kFieldPastAddresses, // "field_past_addresses": past 0xFFFFFFFF
  // Headers found by --scan.
  kNoHeader,           // "no_header": the scan found none
  kHeaderWithoutVersion,  // "header_without_version": one names no version
  // The outcomes of matches that were not read to the end.
  kOpenFailed,         // "open_failed"
  kReadFailed,         // "read_failed"
  kFileShrank,         // "file_shrank"
  kUnknownType,        // "unknown_type"
  kNoMatch,            // "no_match": a pattern that matched nothing
  kSearchFailed,       // "search_failed": a directory that could not be listed
};

// The code's stable name, "short_record".
const char* reasonCodeName(ReasonCode code);

// Every code, in the order above.
std::vector<ReasonCode> allReasonCodes();

#endif  // FWVER_IMAGE_REASON_CODE_H_
