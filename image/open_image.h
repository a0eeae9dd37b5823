// The steps that both image readers share: opening the file and telling
// why it could not be opened or read.
#ifndef FWVER_IMAGE_OPEN_IMAGE_H_
#define FWVER_IMAGE_OPEN_IMAGE_H_

#include <memory>
#include <string>

#include "app/outcome.h"

class Disk;
class File;

// An outcome of a reader of `kind` for the file `name`, not yet decided.
Outcome imageOutcome(const std::string& name, ImageKind kind);

// Opens `outcome->name` for reading; when it cannot be opened, marks the
// outcome so, with the reason, and returns null.
std::unique_ptr<File> openImage(Disk& disk, Outcome* outcome);

// Marks the outcome as a file whose reading failed after the open.
void readFailed(Outcome* outcome);

#endif  // FWVER_IMAGE_OPEN_IMAGE_H_
