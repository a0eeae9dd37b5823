#include "app/json_report.h"

#include <cstdint>

#include "app/image_formats.h"
#include "app/json_text.h"
#include "image/headers/header_version.h"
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

// The numbers of a version as a JSON array, as many as its layout has.
std::string numbersOf(const VersionClass& v) {
  const int64_t numbers[] = {v.ver1, v.ver2, v.ver3, v.ver4};
  std::string text = "[";
  for (size_t i = 0; i < layoutNumbers(v.layout); ++i) {
    text += (i ? "," : "") + std::to_string(numbers[i]);
  }
  return text + "]";
}

// What --expect asked of a version, and whether it matches.
std::string expectFields(const Outcome& outcome) {
  if (!outcome.expected) return "";
  return ",\"expected\":" + jsonString(*outcome.expected) + ",\"matches\":" +
         (outcome.mismatched() ? "false" : "true");
}

// A field of a header as a JSON value: a number, a string, or bytes in hex.
std::string headerFieldValue(const HeaderField& field) {
  if (field.type == HeaderField::Type::kNumber) return std::to_string(field.number);
  return jsonString(fieldText(field));
}

// A component that --scan found: its name, kind and address, its outcome,
// its version, and the fields its header adds.
std::string headerComponentObject(const Outcome& component) {
  const FoundHeader& header = *component.header;
  std::string object = "{\"name\":" + jsonString(component.name) + ",\"kind\":\"" +
                       headerKindName(header.kind) + "\",\"address\":\"" +
                       addressText(header.address) + "\",\"outcome\":\"" +
                       resultName(component.result) + "\"";
  if (component.result == OutcomeResult::kVersion) {
    object += ",\"version\":" + jsonString(component.version.versionText());
    if (layoutNumbers(component.version.layout) > 0) {
      object += ",\"numbers\":" + numbersOf(component.version);
    }
  } else {
    object += ",\"reason\":" + jsonString(component.reason) + ",\"reason_code\":\"" +
              reasonCodeName(component.reasonCode) + "\"";
  }
  for (const auto& [name, field] : header.fields) {
    object += ",\"" + name + "\":" + headerFieldValue(field);
  }
  return object + expectFields(component) + "}";
}

// Where a version's record is, and what --expect asked of it.
std::string placeFields(const Outcome& outcome) {
  std::string fields;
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
  return fields + expectFields(outcome);
}

// The fields of a version: its text, its numbers and layout, where its
// record is.
std::string versionFields(const Outcome& outcome) {
  const VersionClass& v = outcome.version;
  std::string fields = ",\"version\":" + jsonString(v.versionText());
  if (layoutNumbers(v.layout) > 0) fields += ",\"numbers\":" + numbersOf(v);
  if (v.layout.named) fields += ",\"layout\":\"" + layoutName(v.layout) + "\"";
  fields += ",\"address\":\"" + addressText(outcome.address) + "\"";
  return fields + placeFields(outcome);
}

// The reason fields of an outcome without a version.
std::string reasonFields(const Outcome& outcome) {
  return ",\"reason\":" + jsonString(outcome.reason) + ",\"reason_code\":\"" +
         reasonCodeName(outcome.reasonCode) + "\"";
}

// One component of a match read at named locations: its name, layout and
// address, its outcome, and its version and record or its reason.
std::string componentObject(const Outcome& component) {
  if (component.header) return headerComponentObject(component);
  // A header that --expect names and --scan did not find: its kind alone.
  if (const std::optional<HeaderName> missing = component.reasonCode == ReasonCode::kNoHeader
                                                    ? headerNameOf(component.name)
                                                    : std::nullopt) {
    return "{\"name\":" + jsonString(component.name) + ",\"kind\":\"" +
           headerKindName(missing->kind) + "\",\"outcome\":\"no_version\"" +
           reasonFields(component) + "}";
  }
  const VersionClass& v = component.version;
  std::string object = "{\"name\":" + jsonString(component.name);
  if (v.layout.named) object += ",\"layout\":\"" + layoutName(v.layout) + "\"";
  object += ",\"address\":\"" + addressText(component.address) + "\"";
  object += ",\"outcome\":\"";
  object += resultName(component.result);
  object += "\"";
  if (component.result != OutcomeResult::kVersion) return object + reasonFields(component) + "}";
  object += ",\"version\":" + jsonString(v.versionText());
  if (layoutNumbers(v.layout) > 0) object += ",\"numbers\":" + numbersOf(v);
  return object + placeFields(component) + "}";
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
  if (!outcome.components.empty()) {
    line += ",\"components\":[";
    for (size_t i = 0; i < outcome.components.size(); ++i) {
      line += (i == 0 ? "" : ",") + componentObject(outcome.components[i]);
    }
    line += "]";
    // A file in which --scan found no header says so beside its components.
    if (!outcome.reason.empty()) line += reasonFields(outcome);
  } else if (outcome.result == OutcomeResult::kVersion) {
    line += versionFields(outcome);
  } else {
    line += reasonFields(outcome);
  }
  if (!outcome.sha256.empty()) line += ",\"sha256\":\"" + outcome.sha256 + "\"";
  if (!outcome.noDigest.empty()) line += ",\"sha256\":null";
  return line + "}";
}
