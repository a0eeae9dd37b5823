#include "app/fwver.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/check_status.h"
#include "app/json_report.h"
#include "app/options.h"
#include "app/ordered_pool.h"
#include "app/image_formats.h"
#include "app/outcome_writer.h"
#include "app/text_report.h"
#include "app/verbose_notes.h"
#include "platform/directory_search.h"
#include "platform/platform.h"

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

// What every examination of the run needs.
struct Run {
  Platform& platform;
  ReadRequest request;
  const std::optional<std::string>& expect;
  OutcomeWriter& writers;
};

// Reads one match by the format of its extension, or tells that its type
// is unknown. Safe to run on several threads at once.
Outcome examine(const DirectoryMatch& match, const Run& run) {
  const ImageFormat* format = formatForName(match.bareName);
  if (format == nullptr) {
    return outcomeOf(match.path, OutcomeResult::kUnknownType, unknownTypeReason());
  }
  const ImageRead read = format->read(match.path, run.platform.disk, run.request);
  Outcome outcome = outcomeOfRead(match.path, format->kind, read, run.request);
  if (outcome.result == OutcomeResult::kVersion) outcome.expected = run.expect;
  return outcome;
}

// Searches `pattern` and examines its matches, several at once, writing
// their outcomes in order. Tells a search that failed, at once. Whether the
// pattern matched anything.
bool examinePattern(const std::string& pattern, Run& run) {
  const PatternSearch search = findMatches(run.platform.disk, pattern);
  if (search.failed) {
    run.writers.write(outcomeOf(pattern, OutcomeResult::kSearchFailed,
                                "the directory cannot be searched: " + search.error));
  }
  examineInOrder(
      search.matches.size(), run.platform.threads,
      [&](size_t i) { return examine(search.matches[i], run); },
      [&](const Outcome& outcome) { run.writers.write(outcome); });
  return !search.matches.empty() || search.failed;
}

// A pattern that matched nothing.
Outcome noMatch(const std::string& pattern) {
  return outcomeOf(pattern, OutcomeResult::kNoMatch,
                   hasWildcard(pattern) ? "nothing matches" : "no such file");
}

// Every ".srec" file of the current directory, then every ".sbin" file. The
// two patterns count as one: they matched nothing only when neither did.
void examineCurrentDirectory(Run& run) {
  const char* const patterns[] = {"*.srec", "*.sbin"};
  bool matched = false;
  for (const char* pattern : patterns) matched |= examinePattern(pattern, run);
  if (matched) return;
  for (const char* pattern : patterns) run.writers.write(noMatch(pattern));
}

// Every match of every pattern, dispatched by the match's extension.
void examinePatterns(const std::vector<std::string>& patterns, Run& run) {
  for (const std::string& pattern : patterns) {
    if (!examinePattern(pattern, run)) {
      run.writers.write(noMatch(pattern));
    }
  }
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
    platform.err << "fwver: version locations: " << locationListText(locations) << "\n";
  }
  Run run{platform, ReadRequest(explain ? Detail::kExplained : Detail::kVersion, locations),
          options.expect, writers};
  if (options.patterns.empty()) {
    examineCurrentDirectory(run);
  } else {
    examinePatterns(options.patterns, run);
  }
  writers.finish();
  // The notes are part of the report that -v asks for: lost, the run failed.
  if (options.verbose && !platform.err.flush()) return options.check ? 2 : 1;
  return options.check ? check.exitCode() : 0;
}

}  // namespace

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
  return examineAll(options, platform);
}
