// The components that the headers --scan finds make of a match's outcome:
// each named by its kind and address, with the version --expect asks of
// it, after the components of the named locations.
#ifndef FWVER_APP_FOUND_HEADERS_H_
#define FWVER_APP_FOUND_HEADERS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/outcome.h"
#include "image/headers/header_kind.h"
#include "image/missed_version.h"
#include "version/version_locations.h"

// What a run asks of the headers: its named locations (each a component of
// the outcome already, in their order), and its --expect values: NAME=
// VERSION by name (a location's, a kind's or a header's) and the plain one.
struct HeaderRun {
  const std::vector<std::string>& locationNames;
  const std::vector<VersionLocation>& locations;
  const std::vector<std::pair<std::string, std::string>>& namedExpects;
  const std::optional<std::string>& expect;
};

// Adds to `outcome` a component for each of `headers` found in `file`, by
// address. A header whose version field a named location reads is that
// location's component, which takes --expect's value for the header when
// it has none of its own. A header that --expect names and the scan did not
// find is a component without a version; a match in which the scan found
// nothing gives no version.
// `fault`, when the format's walk met one, says why a match in which the
// scan found nothing holds no header.
void addFoundHeaders(const std::string& file, const std::vector<FoundHeader>& headers,
                     const std::optional<FormatFault>& fault, const HeaderRun& run,
                     Outcome* outcome);

#endif  // FWVER_APP_FOUND_HEADERS_H_
