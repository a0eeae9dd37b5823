// The version that --expect asks every match for, as a release pipeline
// writes it: "1.2.3.4", a tag such as "v1.2.3+4", or the start of one
// ("v1.2.*").
#ifndef FWVER_VERSION_EXPECTED_VERSION_H_
#define FWVER_VERSION_EXPECTED_VERSION_H_

#include <string_view>

#include "version/version_class.h"
#include "version/version_layout.h"

// Whether a version that `layout` reads can match `expected`: a leading v
// or V left aside, the numbers and signs of the layout's versions in their
// order, each number within its field's range, or text that the layout can
// print; a final '*' asks for a start of them only.
bool layoutCanMatch(const VersionLayout& layout, std::string_view expected);

// Whether `version` matches `expected`. A leading v or V is ignored on both
// sides and a final '*' matches any rest; a version of numbers compares
// number by number (01.2 is 1.2, and 1.2* is not 1.20), one of text
// exactly.
bool versionMatches(const VersionClass& version, std::string_view expected);

#endif  // FWVER_VERSION_EXPECTED_VERSION_H_
