#include "app/json_report.h"

#include <cstdio>

#include "app/image_formats.h"
#include "app/json_text.h"
#include "version/version_locations.h"

namespace {

// The JSON kind of what a match was read as.
std::string kindName(const ImageFormat* format) {
  return format == nullptr ? "null" : std::string("\"") + format->kind + "\"";
}

const char* resultName(OutcomeResult result) {
  switch (result) {
    case OutcomeResult::kVersion: return "version";
    case OutcomeResult::kNoVersion: return "no_version";
    case OutcomeResult::kUnableToOpen: return "unable_to_open";
    case OutcomeResult::kUnableToRead:
    case OutcomeResult::kShrank: return "unable_to_read";
    case OutcomeResult::kUnknownType: return "unknown_type";
    case OutcomeResult::kNoMatch: return "no_match";
    case OutcomeResult::kSearchFailed: return "search_failed";
  }
  return "";
}

// The fields of a version: its text, its numbers, where its record is.
std::string versionFields(const Outcome& outcome) {
  const VersionClass& v = outcome.version;
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "[%d,%d,%d,%d]", static_cast<int>(v.ver1),
                static_cast<int>(v.ver2), static_cast<int>(v.ver3),
                static_cast<int>(v.ver4));
  std::string fields = ",\"version\":\"" + v.versionText() + "\",\"numbers\":" +
                       numbers + ",\"address\":\"" + addressText(outcome.address) + "\"";
  // Binary images place their records by offset, text ones by line.
  const bool offset = (outcome.position ? outcome.position->unit : outcome.format->placement) ==
                      RecordPosition::Unit::kOffset;
  fields += offset ? ",\"offset\":" : ",\"line\":";
  fields += outcome.position ? std::to_string(outcome.position->value) : "null";
  if (!outcome.section.empty()) {
    fields += ",\"section\":" + jsonString(outcome.section);
    // A name from inside the file: its raw bytes too, where it is no UTF-8.
    if (!isValidUtf8(outcome.section)) {
      fields += ",\"section_hex\":\"" + hexBytes(outcome.section) + "\"";
    }
  }
  if (outcome.expected) {
    fields += ",\"expected\":\"" + *outcome.expected + "\",\"matches\":";
    fields += outcome.mismatched() ? "false" : "true";
  }
  return fields;
}

}  // namespace

std::string jsonLine(const Outcome& outcome) {
  std::string line = "{\"name\":" + jsonString(outcome.name);
  if (!isValidUtf8(outcome.name)) {
    line += ",\"name_hex\":\"" + hexBytes(outcome.name) + "\"";
  }
  line += ",\"kind\":";
  line += kindName(outcome.format);
  line += ",\"outcome\":\"";
  line += resultName(outcome.result);
  line += "\"";
  if (outcome.result == OutcomeResult::kVersion) {
    line += versionFields(outcome);
  } else {
    line += ",\"reason\":" + jsonString(outcome.reason);
  }
  return line + "}";
}
