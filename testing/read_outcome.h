// What a reader makes of one file, as a line that a test compares: the
// version and where its record stands, or why there is none.
#ifndef FWVER_TESTING_READ_OUTCOME_H_
#define FWVER_TESTING_READ_OUTCOME_H_

#include <string>

#include "image/image_read.h"

// Reads `content` as the file "f" with `reader`, as `request` asks, at
// both levels of detail: "1.2.3.4 at offset 512", "none: REASON", or how
// a reading that failed ended ("unable to read"). The plain reading must
// find the same version as the explained one (a failure of the test).
std::string readOutcome(ImageReader reader, const std::string& content,
                        const ReadRequest& request = ReadRequest());

#endif  // FWVER_TESTING_READ_OUTCOME_H_
