/*
 * Turns the headers a scan found into components of one match's outcome, in three passes. Each
 * header is either folded into the named location that reads the same version field or appended as
 * a component of its own, and its names are noted on the way. Then the names --expect asks for are
 * held against those noted, and last an empty scan is explained. The overall result is only ever
 * lowered to no version here, so the caller sets it beforehand.
 */
#include "app/found_headers.h"

#include <set>

#include "image/headers/header_version.h"

namespace {

// --expect's value for `header` by its own name, else by its kind; none
// when neither is named.
std::optional<std::string> namedHeaderExpect(const FoundHeader& header, const HeaderRun& run) {
  // The names are the outer loop, so a value for the header's own name wins over one for its kind
  // wherever each stands among the expectations; of two values for one name, the first counts.
  for (const std::string& name : {headerName(header), std::string(headerKindName(header.kind))}) {
    for (const auto& [named, version] : run.namedExpects) {
      if (named == name) return version;
    }
  }
  return std::nullopt;
}

// Whether --expect names `name`.
bool expectNames(const HeaderRun& run, const std::string& name) {
  for (const auto& named : run.namedExpects) {
    if (named.first == name) return true;
  }
  return false;
}

// The component of `header`: a version, or a reason for none.
Outcome headerComponentOf(const std::string& file, const FoundHeader& header,
                          const HeaderRun& run) {
  Outcome component;
  component.name = headerName(header);
  component.address = static_cast<uint32_t>(header.address);
  component.version = headerVersionOf(header, file);
  component.header = header;
  if (component.version.valid) {
    component.result = OutcomeResult::kVersion;
    const std::optional<std::string> named = namedHeaderExpect(header, run);
    // The plain --expect value is the last resort, after the header's own name and its kind.
    component.expected = named ? named : run.expect;
    component.textComparison = TextComparison::kOrdered;
  } else {
    component.result = OutcomeResult::kNoVersion;
    component.reasonCode = ReasonCode::kHeaderWithoutVersion;
    component.reason = "the " + std::string(headerKindName(header.kind)) + " header at " +
                       addressText(header.address) + " names no version";
  }
  return component;
}

// The named location that reads the version field of `header`, in the
// layout its kind stores it in; none.
std::optional<size_t> locationOfHeader(const FoundHeader& header, const HeaderRun& run) {
  const std::optional<uint32_t> field = headerVersionOffset(header.kind);
  if (!field) return std::nullopt;
  const LayoutKind layout = headerVersionLayout(header.kind).kind;
  for (size_t i = 0; i < run.locations.size(); ++i) {
    const VersionLocation& at = run.locations[i];
    // Only the sum matters: a field at 0x10014 is met by target 0x10000 with offset 20 or by
    // 0x10014 with offset 0. The sum is taken in 64 bits so that it cannot wrap.
    if (uint64_t{at.targetAddress} + at.versionOffset == header.address + *field &&
        at.layout.kind == layout) {
      return i;
    }
  }
  return std::nullopt;
}

// A component for a header that --expect names and the scan did not find.
Outcome missingHeader(const std::string& name) {
  Outcome component;
  component.name = name;
  component.result = OutcomeResult::kNoVersion;
  component.reasonCode = ReasonCode::kNoHeader;
  component.reason = "--expect asks " + name + " for a version, but --scan found no such header";
  return component;
}

}  // namespace

void addFoundHeaders(const std::string& file, const std::vector<FoundHeader>& headers,
                     const std::optional<FormatFault>& fault, const HeaderRun& run,
                     Outcome* outcome) {
  std::set<std::string> met;  // the names of kinds and headers found
  for (const FoundHeader& header : headers) {
    // Noted before a location can claim the header, or the last loop would report a claimed header
    // as missing.
    met.insert(headerName(header));
    met.insert(headerKindName(header.kind));
    if (const std::optional<size_t> i = locationOfHeader(header, run)) {
      Outcome& named = outcome->components[*i];
      const std::optional<std::string> expect = namedHeaderExpect(header, run);
      // With --expect 1.0.0 and mcuboot=2.0.0, a location app on that header expects 2.0.0, unless
      // app=VERSION is given too.
      if (named.result == OutcomeResult::kVersion && expect &&
          !expectNames(run, run.locationNames[*i])) {
        named.expected = expect;
      }
      continue;
    }
    outcome->components.push_back(headerComponentOf(file, header, run));
    if (outcome->components.back().result != OutcomeResult::kVersion) {
      outcome->result = OutcomeResult::kNoVersion;
    }
  }
  for (const auto& [name, version] : run.namedExpects) {
    // Skips names that stand for no header, such as a location's; one header of a kind satisfies
    // the kind's name.
    if (!headerNameOf(name) || met.count(name) != 0) continue;
    outcome->components.push_back(missingHeader(name));
    outcome->result = OutcomeResult::kNoVersion;
  }
  if (headers.empty()) {
    // Applies even when every named location gave a version.
    outcome->result = OutcomeResult::kNoVersion;
    outcome->reasonCode = fault ? fault->code : ReasonCode::kNoHeader;
    outcome->reason = "--scan found no header of a known kind (mcuboot, esp-app, esp-boot or "
                      "zephyr)";
    if (fault) outcome->reason += ": " + fault->text;
  }
}
