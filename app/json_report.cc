#include "app/json_report.h"

#include <cstdio>

#include "app/json_text.h"
#include "version/version_locations.h"

namespace {

const char* kindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::kSrec: return "\"srec\"";
    case ImageKind::kSbin: return "\"sbin\"";
    case ImageKind::kNone: break;
  }
  return "null";
}

const char* outcomeName(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::kVersion: return "version";
    case OutcomeKind::kNoVersion: return "no_version";
    case OutcomeKind::kUnableToOpen: return "unable_to_open";
    case OutcomeKind::kUnableToRead: return "unable_to_read";
    case OutcomeKind::kUnknownType: return "unknown_type";
    case OutcomeKind::kNoMatch: return "no_match";
    case OutcomeKind::kSearchFailed: return "search_failed";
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
  fields += outcome.image == ImageKind::kSbin ? ",\"offset\":" : ",\"line\":";
  return fields + (outcome.position == 0 ? "null" : std::to_string(outcome.position));
}

}  // namespace

std::string jsonLine(const Outcome& outcome) {
  std::string line = "{\"name\":" + jsonString(outcome.name);
  if (!isValidUtf8(outcome.name)) {
    line += ",\"name_hex\":\"" + hexBytes(outcome.name) + "\"";
  }
  line += ",\"kind\":";
  line += kindName(outcome.image);
  line += ",\"outcome\":\"";
  line += outcomeName(outcome.kind);
  line += "\"";
  if (outcome.kind == OutcomeKind::kVersion) {
    line += versionFields(outcome);
  } else {
    line += ",\"reason\":" + jsonString(outcome.reason);
  }
  return line + "}";
}
