#include "app/outcome.h"

#include <utility>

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
        outcome.reason = noVersionReason(read.missed, request.locations());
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
  return outcome;
}

Outcome outcomeOf(const std::string& name, OutcomeResult result, std::string reason) {
  Outcome outcome;
  outcome.name = name;
  outcome.result = result;
  outcome.reason = std::move(reason);
  return outcome;
}
