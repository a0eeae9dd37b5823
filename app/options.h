// The command line: which arguments are options and which are patterns.
#ifndef FWVER_APP_OPTIONS_H_
#define FWVER_APP_OPTIONS_H_

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "version/expected_version.h"
#include "version/version_locations.h"

struct ImageFormat;

// The argument that names standard input.
constexpr const char kStandardInput[] = "-";

// What the command line asks for.
struct Options {
  bool help = false;     // -h, --help
  bool version = false;  // -V, --version
  bool json = false;     // --json
  bool check = false;    // --check
  bool verbose = false;  // -v, --verbose
  bool byAddress = false;  // --by-address: a version field may lie anywhere in records
  // --scan: every header of a known kind in each image is a component,
  // named KIND@ADDRESS; no built-in location is read.
  bool scan = false;
  // --digest: the SHA-256 of each image's memory, holes as 0xFF.
  bool digest = false;
  // --base ADDRESS: where a raw image's first byte stands; none: 0.
  std::optional<uint32_t> base;
  // --type FORMAT: every match is read as this format, whatever its name;
  // null: each by its name, and standard input by its first bytes.
  const ImageFormat* type = nullptr;
  // --family ID: the only family of UF2 blocks read; none: every block.
  std::optional<uint32_t> family;
  // --expect VERSION: the version or tag every match must have
  // (versionMatches): four numbers as the report writes them ("1.2.3.4"),
  // or a tag as given. It implies --check.
  std::optional<std::string> expect;
  // --location [NAME=]ADDRESS[+OFFSET][:LAYOUT], each in the order given;
  // none: the built-in.
  std::vector<VersionLocation> locations;
  // The NAME of each location, in their order, when they are named (every
  // location is then read in each file, each a component of its outcome);
  // none when they are not.
  std::vector<std::string> locationNames;
  // --expect NAME=VERSION, in a run of named locations or --scan: the
  // version that the location NAME, the headers of the kind NAME or the
  // header NAME (KIND@ADDRESS) must give, each name once, in the order
  // given.
  std::vector<std::pair<std::string, std::string>> namedExpects;
  // The first option whose value is wrong, as the message that says so.
  std::string usageError;
  // Every argument that is no option, in order; none: the current directory.
  // "-" (kStandardInput) among them, once at most, names standard input.
  std::vector<std::string> patterns;
  // Patterns before "--" that start with '-', "-" itself aside: an unknown
  // option unless they match an entry.
  std::vector<std::string> dashPatterns;
};

// Splits `args` (args[0] is the program's name). An argument is an option
// only when it is exactly one of the spellings; an option with a value
// takes it from the next argument or after '='; "--" ends the options.
Options parseOptions(const std::vector<std::string>& args);

// The locations that `options` ask for: the chosen ones, or the built-in.
LocationSet locationsOf(const Options& options);

// The usage text of --help.
const char* usageText();

// How the run's --expect takes a comparison for a version of text: ordered
// in a run of named locations or --scan, literal otherwise.
TextComparison textComparisonOf(const Options& options);

// The version of fwver itself, "X.Y.Z".
const char* fwverVersion();

// Whether the arguments ask for --check (or --expect, which implies it),
// found without allocating, so that even a run that ran out of memory ends
// with the status --check promises.
bool checkRequested(int argc, const char* const* argv);

#endif  // FWVER_APP_OPTIONS_H_
