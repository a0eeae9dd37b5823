#include "app/outcome.h"

#include <utility>

namespace {

// The code of an outcome that no reading of the file to its end made.
ReasonCode codeOfResult(OutcomeResult result) {
  switch (result) {
    case OutcomeResult::kUnableToOpen: return ReasonCode::kOpenFailed;
    case OutcomeResult::kUnableToRead: return ReasonCode::kReadFailed;
    case OutcomeResult::kShrank: return ReasonCode::kFileShrank;
    case OutcomeResult::kUnknownType: return ReasonCode::kUnknownType;
    case OutcomeResult::kNoMatch: return ReasonCode::kNoMatch;
    case OutcomeResult::kSearchFailed: return ReasonCode::kSearchFailed;
    case OutcomeResult::kVersion:
    case OutcomeResult::kNoVersion: break;
  }
  return ReasonCode::kNoRecordAtLocation;
}

}  // namespace

Outcome outcomeOfRead(const std::string& name, const ImageFormat& format, const ImageRead& read,
                      const ReadRequest& request) {
  Outcome outcome;
  outcome.name = name;
  outcome.format = &format;
  switch (read.result) {
    case ReadResult::kVersion:
      outcome.result = OutcomeResult::kVersion;
      outcome.version = read.version;
      outcome.address = read.address;
      outcome.position = read.position;
      outcome.section = read.section;
      if (request.detail == Detail::kExplained && !read.missed.fields.empty()) {
        outcome.reason = passedOverText(read.missed) + ", passed over; the version is read at " +
                         addressText(read.address);
      }
      break;
    case ReadResult::kNoVersion:
      outcome.result = OutcomeResult::kNoVersion;
      if (request.detail == Detail::kExplained) {
        NoVersionReason reason = explainNoVersion(read.missed, request.locations());
        outcome.reason = std::move(reason.text);
        outcome.reasonCode = reason.code;
      }
      break;
    case ReadResult::kUnableToOpen:
      outcome.result = OutcomeResult::kUnableToOpen;
      outcome.reason = read.error;
      break;
    case ReadResult::kUnableToRead:
      outcome.result = OutcomeResult::kUnableToRead;
      outcome.reason = "reading the file failed after it was opened" +
                       (read.error.empty() ? "" : ": " + read.error);
      break;
    case ReadResult::kShrank:
      outcome.result = OutcomeResult::kShrank;
      outcome.reason = read.error;
      break;
  }
  if (outcome.result != OutcomeResult::kNoVersion) {
    outcome.reasonCode = codeOfResult(outcome.result);
  }
  return outcome;
}

Outcome outcomeOf(const std::string& name, OutcomeResult result, std::string reason) {
  Outcome outcome;
  outcome.name = name;
  outcome.result = result;
  outcome.reason = std::move(reason);
  outcome.reasonCode = codeOfResult(result);
  return outcome;
}
