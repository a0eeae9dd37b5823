#include "image/open_image.h"

#include "platform/disk.h"

Outcome imageOutcome(const std::string& name, ImageKind kind) {
  Outcome outcome;
  outcome.name = name;
  outcome.image = kind;
  return outcome;
}

std::unique_ptr<File> openImage(Disk& disk, Outcome* outcome) {
  std::unique_ptr<File> file = disk.openForRead(outcome->name, &outcome->reason);
  if (!file) outcome->kind = OutcomeKind::kUnableToOpen;
  return file;
}

void readFailed(Outcome* outcome) {
  outcome->kind = OutcomeKind::kUnableToRead;
  outcome->version = VersionClass();
  outcome->reason = "reading the file failed after it was opened";
}
