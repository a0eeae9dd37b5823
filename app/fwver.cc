#include "app/fwver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/check_status.h"
#include "app/found_headers.h"
#include "app/json_report.h"
#include "app/options.h"
#include "app/ordered_outcomes.h"
#include "app/image_formats.h"
#include "app/outcome_writer.h"
#include "app/standard_input.h"
#include "app/text_report.h"
#include "app/verbose_notes.h"
#include "image/memory_reading.h"
#include "platform/directory_search.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "platform/sha256.h"
#include "read/work_pool.h"

namespace {

// Hands every outcome to each writer that the options ask for.
class Writers : public OutcomeWriter {
 public:
  void add(OutcomeWriter* writer) { writers_.push_back(writer); }
  void write(const Outcome& outcome) override {
    for (OutcomeWriter* writer : writers_) writer->write(outcome);
  }
  void finish() override {
    for (OutcomeWriter* writer : writers_) writer->finish();
  }

 private:
  std::vector<OutcomeWriter*> writers_;
};

// A named location of the run: each is read in every match, a component
// of its outcome, with a request of its own that asks at it alone.
struct NamedLocation {
  std::string name;
  ReadRequest request;  // on the run's threads
  ReadRequest alone;    // the same, on the caller's thread alone
  std::optional<std::string> expect;  // --expect NAME=VERSION, else --expect's
};

// What every examination of the run needs.
struct Run {
  Platform& platform;
  ReadRequest request;  // on the run's threads
  ReadRequest alone;    // the same, on the caller's thread alone
  const std::optional<std::string>& expect;
  const ImageFormat* type;  // --type's format; null: by the name
  OutcomeWriter& writers;
  StandardInputItem standardInput;
  std::vector<NamedLocation> named;  // none: the locations are not named
  bool scan = false;                 // --scan: found headers are components too
  bool digest = false;               // --digest: each match's memory hashed
  HeaderRun headers;                 // what the run asks of found headers

  // Whether a match's outcome is made of components.
  bool readsComponents() const { return !named.empty() || scan; }
};

// The named locations of `options`, each with its own copy of `request`.
std::vector<NamedLocation> namedLocationsOf(const Options& options, const ReadRequest& request) {
  std::vector<NamedLocation> named;
  for (size_t i = 0; i < options.locationNames.size(); ++i) {
    NamedLocation location{options.locationNames[i], request, request, options.expect};
    location.request.plans =
        std::make_shared<const RunPlans>(LocationSet{{options.locations[i]}, true});
    location.alone.plans = location.request.plans;
    location.alone.pool = nullptr;
    for (const auto& [name, version] : options.namedExpects) {
      if (name == location.name) location.expect = version;
    }
    named.push_back(std::move(location));
  }
  return named;
}

// A component of a match's outcome: what reading at one named location
// gave, named by it.
Outcome componentOf(const NamedLocation& location, const ImageFormat& format,
                    const ImageRead& read) {
  Outcome component = outcomeOfRead(location.name, format, read, location.request);
  component.name = location.name;
  const VersionLocation& at = location.request.locations().locations[0];
  if (component.result == OutcomeResult::kVersion) {
    component.expected = location.expect;
    component.textComparison = TextComparison::kOrdered;
  } else {
    component.address = at.targetAddress;
    component.version.layout = at.layout;
  }
  return component;
}

Outcome noMatch(const std::string& pattern);

// Reads the file `name` (a match, when it is one) of `format` at each
// named location of the run, in their order, each reading a component of
// its outcome; a file that cannot be opened or read is told as examine
// tells it. As examine, nothing when the files open at once took every
// file handle.
std::optional<Outcome> examineComponents(const std::string& name, const ImageFormat& format,
                                         Disk& disk, const Run& run, Sharing sharing,
                                         const DirectoryMatch* match) {
  // A reading that could not open the match: none when the files open at
  // once took every file handle, or a match that is gone.
  const auto unopened = [&](const ImageRead& read) -> std::optional<std::optional<Outcome>> {
    if (read.result != ReadResult::kUnableToOpen) return std::nullopt;
    if (sharing == Sharing::kShared && read.error == kTooManyOpenFiles) {
      return std::optional<Outcome>();
    }
    if (match != nullptr && !match->lookedUp && unlookedMatchMissing(disk, *match)) {
      return std::optional<Outcome>(noMatch(name));
    }
    return std::nullopt;
  };
  Outcome outcome;
  outcome.name = name;
  outcome.format = &format;
  outcome.result = OutcomeResult::kVersion;
  for (const NamedLocation& location : run.named) {
    const ReadRequest& request = sharing == Sharing::kAlone ? location.alone : location.request;
    const ImageRead read = format.read(name, disk, request);
    if (const auto ended = unopened(read)) return *ended;
    if (read.result != ReadResult::kVersion && read.result != ReadResult::kNoVersion) {
      return outcomeOfRead(name, format, read, location.request);
    }
    outcome.components.push_back(componentOf(location, format, read));
    if (read.result != ReadResult::kVersion) outcome.result = OutcomeResult::kNoVersion;
  }
  if (run.scan || run.digest) {
    const ReadRequest& request = sharing == Sharing::kAlone ? run.alone : run.request;
    const MemoryReading reading =
        readMemory(name, disk, request, format.memory, {run.scan, run.digest});
    if (const auto ended = unopened(reading.read)) return *ended;
    if (reading.read.result != ReadResult::kNoVersion) {
      return outcomeOfRead(name, format, reading.read, request);
    }
    if (run.scan) addFoundHeaders(name, reading.headers, reading.fault, run.headers, &outcome);
    if (reading.sha256) outcome.sha256 = digestText(*reading.sha256);
    outcome.noDigest = reading.noDigest;
  }
  return outcome;
}

// With --digest, `outcome` of the match `name` with the SHA-256 of its
// memory, read in a pass of its own; a file that this pass cannot read is
// told as one that cannot be read. Shared with other files, nothing when
// the files open at once took every file handle. An outcome of a file that
// was not read is left as it is.
std::optional<Outcome> withDigest(Outcome outcome, const std::string& name,
                                  const ImageFormat& format, Disk& disk, const Run& run,
                                  Sharing sharing) {
  const bool read = outcome.result == OutcomeResult::kVersion ||
                    outcome.result == OutcomeResult::kNoVersion;
  if (!run.digest || !read) return outcome;
  const ReadRequest& request = sharing == Sharing::kAlone ? run.alone : run.request;
  const MemoryReading reading = readMemory(name, disk, request, format.memory, {false, true});
  if (sharing == Sharing::kShared && reading.read.result == ReadResult::kUnableToOpen &&
      reading.read.error == kTooManyOpenFiles) {
    return std::nullopt;
  }
  if (reading.read.result != ReadResult::kNoVersion) {
    return outcomeOfRead(name, format, reading.read, request);
  }
  if (reading.sha256) outcome.sha256 = digestText(*reading.sha256);
  outcome.noDigest = reading.noDigest;
  return outcome;
}

// Reads one match as --type's format, else by the format of its extension,
// or tells that its type is unknown. Safe to run on several threads at
// once. Shared with other files, it gives nothing when the files open at
// once took every file handle: alone, the open is tried again.
std::optional<Outcome> examine(const DirectoryMatch& match, const Run& run, Sharing sharing) {
  const ImageFormat* format = run.type != nullptr ? run.type : formatForName(match.bareName);
  if (format == nullptr) {
    return outcomeOf(match.path, OutcomeResult::kUnknownType, unknownTypeReason());
  }
  if (run.readsComponents()) {
    return examineComponents(match.path, *format, run.platform.disk, run, sharing, &match);
  }
  const ReadRequest& request = sharing == Sharing::kAlone ? run.alone : run.request;
  const ImageRead read = format->read(match.path, run.platform.disk, request);
  if (sharing == Sharing::kShared && read.result == ReadResult::kUnableToOpen &&
      read.error == kTooManyOpenFiles) {
    return std::nullopt;
  }
  // A name opened before it was looked up: an open that failed for want of
  // its entry means it matched nothing, as the look-up would have told.
  if (!match.lookedUp && read.result == ReadResult::kUnableToOpen &&
      unlookedMatchMissing(run.platform.disk, match)) {
    return noMatch(match.path);
  }
  Outcome outcome = outcomeOfRead(match.path, *format, read, run.request);
  if (outcome.result == OutcomeResult::kVersion) outcome.expected = run.expect;
  return withDigest(std::move(outcome), match.path, *format, run.platform.disk, run, sharing);
}

// Reads standard input (StandardInputItem), as examine reads a match.
std::optional<Outcome> examineStandardInput(Run& run, Sharing sharing) {
  const ReadRequest& request = sharing == Sharing::kAlone ? run.alone : run.request;
  std::optional<Outcome> outcome = run.standardInput.examine(
      run.platform.disk, run.type, sharing,
      [&](const ImageFormat& format, Disk& held) -> std::optional<Outcome> {
        if (run.readsComponents()) {
          return examineComponents(kStandardInput, format, held, run, sharing, nullptr);
        }
        return withDigest(
            outcomeOfRead(kStandardInput, format, format.read(kStandardInput, held, request),
                          run.request),
            kStandardInput, format, held, run, sharing);
      });
  if (outcome && outcome->result == OutcomeResult::kVersion && outcome->components.empty()) {
    outcome->expected = run.expect;
  }
  return outcome;
}

// A pattern that matched nothing.
Outcome noMatch(const std::string& pattern) {
  return outcomeOf(pattern, OutcomeResult::kNoMatch,
                   hasWildcard(pattern) ? "nothing matches" : "no such file");
}

// One outcome of the report to come: a match to examine, standard input,
// or an outcome known without reading anything (a search that failed, a
// pattern that matched nothing).
struct Item {
  const DirectoryMatch* match = nullptr;
  // When match is null and standardInput false; held apart, so that the
  // items of thousands of matches stay small.
  std::unique_ptr<const Outcome> known;
  bool standardInput = false;
  // A name taken as given (takenAsGiven): its match is made where it is
  // examined, so that a shell's thousands of names cost no search.
  const std::string* asGiven = nullptr;
};

// How the run takes each of its patterns.
enum class PatternUse : uint8_t { kSearched, kAsGiven, kStandardInput };

// Whether a search gave the report anything of its own: a match, or its
// failure.
bool gaveAnything(const PatternSearch& search) {
  return !search.matches.empty() || search.failed;
}

// The items of the run, in the order of the report: for each pattern, the
// failure of its search, then its matches, then, when it gave neither, that
// it matched nothing. `asOne`: the patterns count as one, which matched
// nothing only when none of them gave anything. `searches` holds the
// searches of the patterns searched, in their order; the items point into
// it and into `patterns`.
std::vector<Item> itemsOf(const std::vector<std::string>& patterns,
                          const std::vector<PatternUse>& uses,
                          const std::vector<PatternSearch>& searches, bool asOne) {
  bool anyGave = false;
  size_t count = patterns.size();
  for (const PatternSearch& search : searches) {
    anyGave |= gaveAnything(search);
    count += search.matches.size();
  }
  std::vector<Item> items;
  items.reserve(count);
  for (size_t i = 0, searched = 0; i < patterns.size(); ++i) {
    if (uses[i] == PatternUse::kStandardInput) {
      items.push_back({nullptr, {}, true});
      continue;
    }
    if (uses[i] == PatternUse::kAsGiven) {
      items.push_back({nullptr, {}, false, &patterns[i]});
      continue;
    }
    const PatternSearch& search = searches[searched++];
    if (search.failed) {
      items.push_back({nullptr, std::make_unique<const Outcome>(outcomeOf(
                                    patterns[i], OutcomeResult::kSearchFailed,
                                    "the directory cannot be searched: " + search.error))});
    }
    for (const DirectoryMatch& match : search.matches) items.push_back({&match, nullptr});
    if (!gaveAnything(search) && !(asOne && anyGave)) {
      items.push_back({nullptr, std::make_unique<const Outcome>(noMatch(patterns[i]))});
    }
  }
  return items;
}

// For each item, the item before it that reads the same entry name, or the
// item itself: for a disk that opens an image for itself alone (Windows),
// where a second open of a file that is open already fails; and one file may come
// as two matches spelled apart ("sub/a.srec" and "sub\*", "a.srec" twice).
// The name compared is the entry's own, as its directory stores it, with
// ASCII letters folded: the same for every spelling of its directory.
std::vector<size_t> sameNameBefore(const std::vector<Item>& items) {
  std::vector<size_t> before(items.size());
  std::unordered_map<std::string, size_t> last;
  for (size_t i = 0; i < items.size(); ++i) {
    before[i] = i;
    if (items[i].match == nullptr && items[i].asGiven == nullptr) continue;
    std::string key = items[i].match != nullptr ? items[i].match->bareName
                                                : matchAsGiven(*items[i].asGiven).bareName;
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    const auto [at, fresh] = last.emplace(std::move(key), i);
    if (!fresh) before[i] = std::exchange(at->second, i);
  }
  return before;
}

// How the run takes each of `patterns`: "-" is standard input, a name of a
// known type is opened as given where the disk allows (its look-up waits
// for an open that fails), every other pattern is searched.
std::vector<PatternUse> usesOf(const std::vector<std::string>& patterns, const Disk& disk) {
  const auto known = [](std::string_view bareName) { return formatForName(bareName) != nullptr; };
  std::vector<PatternUse> uses;
  uses.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    uses.push_back(pattern == kStandardInput          ? PatternUse::kStandardInput
                   : takenAsGiven(disk, pattern, known) ? PatternUse::kAsGiven
                                                      : PatternUse::kSearched);
  }
  return uses;
}

// What searching each of the patterns searched gave, in their order. A
// shell's list of names is looked up on the threads of `pool` too.
std::vector<PatternSearch> searchesOf(const std::vector<std::string>& patterns,
                                      const std::vector<PatternUse>& uses, Disk& disk,
                                      WorkPool& pool) {
  std::vector<std::string> searched;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (uses[i] == PatternUse::kSearched) searched.push_back(patterns[i]);
  }
  const auto onPool = [&pool](size_t count, const std::function<void(size_t)>& fn) {
    forEachIndex(pool, count, fn);
  };
  return findMatchesOfEach(disk, searched, onPool);
}

// Searches every pattern, then examines all their matches and standard
// input, several at once on the run's threads, writing the outcomes in the
// order of the report. Without patterns: every ".srec" file of the current
// directory, then every ".sbin" file, the two counting as one pattern.
void examinePatterns(const std::vector<std::string>& given, Run& run) {
  static const std::vector<std::string> kBuiltIn = {"*.srec", "*.sbin"};
  const bool builtIn = given.empty();
  const std::vector<std::string>& patterns = builtIn ? kBuiltIn : given;
  const std::vector<PatternUse> uses = usesOf(patterns, run.platform.disk);
  const std::vector<PatternSearch> searches =
      searchesOf(patterns, uses, run.platform.disk, *run.request.pool);
  const std::vector<Item> items = itemsOf(patterns, uses, searches, builtIn);
  examineInOrder(
      items.size(), *run.request.pool,
      run.platform.disk.opensShared() ? std::vector<size_t>() : sameNameBefore(items),
      [&](size_t i, Sharing sharing) -> std::optional<Outcome> {
        if (items[i].standardInput) return examineStandardInput(run, sharing);
        if (items[i].asGiven != nullptr) {
          return examine(matchAsGiven(*items[i].asGiven), run, sharing);
        }
        if (items[i].match == nullptr) return *items[i].known;
        return examine(*items[i].match, run, sharing);
      },
      [&](const Outcome& outcome) { run.writers.write(outcome); });
}

// The first argument that looks like an option, is none and matches no
// entry; null when there is none. A pattern whose directory exists but
// cannot be listed is no option: its search failed.
const std::string* unknownOption(const Options& options, Disk& disk) {
  for (const std::string& arg : options.dashPatterns) {
    const PatternSearch search = findMatches(disk, arg);
    if (search.matches.empty() && !search.failed) return &arg;
  }
  return nullptr;
}

// The locations of --location as -v lists them: "0x10000+20:mcuboot", or
// named, "app=0x10000+20:mcuboot".
std::string chosenLocationsText(const Options& options) {
  if (options.locationNames.empty()) return locationListText(locationsOf(options));
  std::string text;
  for (size_t i = 0; i < options.locationNames.size(); ++i) {
    text += (i == 0 ? "" : ", ") + options.locationNames[i] + "=" +
            locationListText(LocationSet{{options.locations[i]}, true});
  }
  return text;
}

// Examines what the options name through the writers they ask for and
// returns the exit code.
int examineAll(const Options& options, Platform& platform) {
  TextReport text(platform.out);
  JsonReport json(platform.out);
  VerboseNotes notes(platform.err);
  CheckStatus check;
  Writers writers;
  writers.add(options.json ? static_cast<OutcomeWriter*>(&json) : &text);
  if (options.verbose) writers.add(&notes);
  writers.add(&check);
  const bool explain = options.json || options.verbose;
  const LocationSet locations = locationsOf(options);
  if (options.verbose && locations.chosen) {
    platform.err << "fwver: version locations: " << chosenLocationsText(options) << "\n";
  }
  // One pool of threads does the run's work: files, and blocks of large
  // ones read ahead.
  WorkPool pool(platform.threads);
  ReadRequest request(explain ? Detail::kExplained : Detail::kVersion, locations, &pool);
  request.byAddress = options.byAddress;
  request.base = options.base.value_or(0);
  request.family = options.family;
  ReadRequest alone = request;
  alone.pool = nullptr;
  Run run{platform, request, alone, options.expect, options.type, writers, {},
          namedLocationsOf(options, request), options.scan, options.digest,
          {options.locationNames, options.locations, options.namedExpects, options.expect}};
  examinePatterns(options.patterns, run);
  pool.rethrowEscaped();
  writers.finish();
  // The notes are part of the report that -v asks for: lost, the run failed.
  if (options.verbose && !platform.err.flush()) return options.check ? 2 : 1;
  return options.check ? check.exitCode() : 0;
}

}  // namespace

std::string internalErrorLine(const char* what) {
  return std::string("fwver: internal error: ") + what + "\n";
}

int runFwver(const std::vector<std::string>& args, Platform& platform) {
  if (!platform.startUp.takeModuleHandle()) {
    platform.out << "Fatal Error: GetModuleHandle failed\n";
    return 1;
  }
  if (!platform.startUp.startFramework()) {
    platform.out << "Fatal Error: MFC initialization failed\n";
    return 1;
  }
  const Options options = parseOptions(args);
  // A wrong command line is refused whatever else it asks for, as GNU tools do.
  if (!options.usageError.empty()) {
    platform.err << "fwver: " << options.usageError << " (fwver --help lists the options)\n";
    return 2;
  }
  if (const std::string* arg = unknownOption(options, platform.disk)) {
    platform.err << "fwver: unknown option '" << *arg
                 << "' (fwver --help lists the options)\n";
    return 2;
  }
  if (options.help) {
    platform.out << usageText();
    return 0;
  }
  if (options.version) {
    platform.out << "fwver " << fwverVersion() << "\n";
    return 0;
  }
  if (options.digest) {
    if (const std::string why = sha256Unavailable(); !why.empty()) {
      platform.err << "fwver: --digest cannot hash: " << why << "\n";
      return 2;
    }
  }
  return examineAll(options, platform);
}
