#include "app/fwver.h"

#include "app/report.h"
#include "app/scanner.h"
#include "image/sbin_image.h"
#include "image/srec_image.h"
#include "platform/directory_search.h"
#include "platform/platform.h"

namespace {

// The matches of `pattern`. When its directory exists but could not be
// (fully) listed, says so at once; the names read before a failure midway
// are still matched.
std::vector<DirectoryMatch> searchPattern(const std::string& pattern,
                                          Platform& platform) {
  PatternSearch search = findMatches(platform.disk, pattern);
  if (search.failed) platform.out << "Unable to search " << pattern << "\n";
  return std::move(search.matches);
}

// Scans one file and keeps its version when it has one.
void examine(Scanner scanner, const std::string& name, Platform& platform,
             VersionList* versions) {
  VersionClass version = scanner(name, platform.disk, platform.out);
  if (version.valid) versions->push_back(version);
}

// Every ".srec" file of the current directory, then every ".sbin" file.
void examineCurrentDirectory(Platform& platform, VersionList* versions) {
  const struct {
    const char* pattern;
    Scanner scanner;
  } kinds[] = {{"*.srec", readSrecImage}, {"*.sbin", readSbinImage}};
  for (const auto& kind : kinds) {
    for (const DirectoryMatch& match : searchPattern(kind.pattern, platform)) {
      examine(kind.scanner, match.path, platform, versions);
    }
  }
}

// Every match of every pattern, dispatched by the match's extension.
void examinePatterns(const std::vector<std::string>& patterns,
                     Platform& platform, VersionList* versions) {
  for (const std::string& pattern : patterns) {
    for (const DirectoryMatch& match : searchPattern(pattern, platform)) {
      if (Scanner scanner = scannerForName(match.bareName)) {
        examine(scanner, match.path, platform, versions);
      } else {
        platform.out << "Invalid Command Line - unknown file type";
      }
    }
  }
}

}  // namespace

int runFwver(const std::vector<std::string>& args, Platform& platform) {
  if (!platform.startUp.takeModuleHandle()) {
    platform.out << "Fatal Error: GetModuleHandle failed\n";
    return 1;
  }
  VersionList versions;
  int exitCode = 0;
  if (!platform.startUp.startFramework()) {
    platform.out << "Fatal Error: MFC initialization failed\n";
    exitCode = 1;
  } else if (args.size() <= 1) {
    examineCurrentDirectory(platform, &versions);
  } else {
    examinePatterns({args.begin() + 1, args.end()}, platform, &versions);
  }
  writeReport(versions, platform.out);
  return exitCode;
}
