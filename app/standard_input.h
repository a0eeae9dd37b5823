// Examining standard input, the argument "-": its file, the format it is
// read as, and the outcome under the name "-".
#ifndef FWVER_APP_STANDARD_INPUT_H_
#define FWVER_APP_STANDARD_INPUT_H_

#include <functional>
#include <optional>

#include "app/ordered_outcomes.h"
#include "app/outcome.h"
#include "image/image_read.h"
#include "platform/disk.h"

struct ImageFormat;

// Standard input as a run examines it: opened at its first examination,
// and kept for one made again alone, since a pipe's bytes can be read only
// once.
class StandardInputItem {
 public:
  // Reads standard input from `disk` as `type`, or, without one, as the
  // format that its first bytes tell (formatForHead); the outcome's reason
  // asks for --type when they tell none. Shared, it gives nothing when the
  // files open at once took every file handle and standard input's open was
  // refused before a byte of it was read. `read` reads it as the format
  // found, from the disk it is given, by its name "-", and makes the
  // outcome.
  using Reading = std::function<std::optional<Outcome>(const ImageFormat& format, Disk& disk)>;
  std::optional<Outcome> examine(Disk& disk, const ImageFormat* type, Sharing sharing,
                                 const Reading& read);

 private:
  std::optional<StandardInput> input_;
};

#endif  // FWVER_APP_STANDARD_INPUT_H_
