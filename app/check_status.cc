#include "app/check_status.h"

void CheckStatus::write(const Outcome& outcome) {
  switch (outcome.result) {
    case OutcomeResult::kVersion:
      missing_ |= outcome.mismatched();
      break;
    case OutcomeResult::kNoVersion:
      missing_ = true;
      break;
    case OutcomeResult::kUnableToOpen:
    case OutcomeResult::kUnableToRead:
    case OutcomeResult::kShrank:
    case OutcomeResult::kUnknownType:
    case OutcomeResult::kNoMatch:
    case OutcomeResult::kSearchFailed:
      failed_ = true;
      break;
  }
}
