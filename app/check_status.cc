#include "app/check_status.h"

void CheckStatus::write(const Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::kVersion:
      break;
    case OutcomeKind::kNoVersion:
      missing_ = true;
      break;
    case OutcomeKind::kUnableToOpen:
    case OutcomeKind::kUnableToRead:
    case OutcomeKind::kUnknownType:
    case OutcomeKind::kNoMatch:
    case OutcomeKind::kSearchFailed:
      failed_ = true;
      break;
  }
}
