/*
 * Ties each reason code to its stable name through one table, which both functions walk from the
 * top. Its row order is therefore the order in which allReasonCodes lists the codes, while the
 * name lookup gives the same answer in any order.
 */
#include "image/reason_code.h"

namespace {

// Each code with its name, in the enum's order.
const struct {
  ReasonCode code;
  const char* name;
} kNames[] = {
    {ReasonCode::kEmptyFile, "empty_file"},
    {ReasonCode::kNotFormat, "not_format"},
    {ReasonCode::kTextEndsFirst, "text_end_before_records"},
    {ReasonCode::kTextEnd, "text_end"},
    {ReasonCode::kDamagedStructure, "damaged_structure"},
    {ReasonCode::kCrcMismatch, "crc_mismatch"},
    {ReasonCode::kFamilyAbsent, "family_absent"},
    {ReasonCode::kRefusedVersion, "refused_version"},
    {ReasonCode::kShortRecord, "short_record"},
    {ReasonCode::kLineCutByTextEnd, "line_cut_by_text_end"},
    {ReasonCode::kDamagedLine, "damaged_line"},
    {ReasonCode::kChecksumFailed, "checksum_failed"},
    {ReasonCode::kCoveringRecord, "covering_record"},
    {ReasonCode::kCutRecord, "cut_record"},
    {ReasonCode::kNoRecordAtLocation, "no_record_at_location"},
    {ReasonCode::kFieldNotHeld, "field_not_held"},
    {ReasonCode::kFieldHeldInPart, "field_held_in_part"},
    {ReasonCode::kFieldErased, "field_erased"},
    {ReasonCode::kFieldRefused, "field_refused"},
    {ReasonCode::kFieldPastAddresses, "field_past_addresses"},
    {ReasonCode::kNoHeader, "no_header"},
    {ReasonCode::kHeaderWithoutVersion, "header_without_version"},
    {ReasonCode::kOpenFailed, "open_failed"},
    {ReasonCode::kReadFailed, "read_failed"},
    {ReasonCode::kFileShrank, "file_shrank"},
    {ReasonCode::kUnknownType, "unknown_type"},
    {ReasonCode::kNoMatch, "no_match"},
    {ReasonCode::kSearchFailed, "search_failed"},
};

}  // namespace

// Compares row by row and returns the literal held in the table, so the pointer stays valid for
// the whole run and the caller frees nothing.
const char* reasonCodeName(ReasonCode code) {
  for (const auto& row : kNames) {
    if (row.code == code) return row.name;
  }
  // Reached only by a value that has no row: a code added to the enum alone still compiles, but
  // gets this empty name and is absent from allReasonCodes.
  return "";
}

std::vector<ReasonCode> allReasonCodes() {
  std::vector<ReasonCode> codes;
  for (const auto& row : kNames) codes.push_back(row.code);
  return codes;
}
