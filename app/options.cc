#include "app/options.h"

#include <cstring>

namespace {

// Sets the flag that `arg` spells; false when it spells none.
bool takeOption(const std::string& arg, Options* options) {
  const struct {
    const char* shortName;
    const char* longName;
    bool Options::*flag;
  } kOptions[] = {
      {"-h", "--help", &Options::help},
      {"-V", "--version", &Options::version},
      {nullptr, "--json", &Options::json},
      {nullptr, "--check", &Options::check},
      {"-v", "--verbose", &Options::verbose},
  };
  for (const auto& option : kOptions) {
    if (arg == option.longName || (option.shortName && arg == option.shortName)) {
      options->*option.flag = true;
      return true;
    }
  }
  return false;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !takeOption(arg, &options)) {
      options.patterns.push_back(arg);
      if (!optionsEnded && !arg.empty() && arg[0] == '-') {
        options.dashPatterns.push_back(arg);
      }
    }
  }
  return options;
}

const char* usageText() {
  return "Usage: fwver [OPTION]... [PATTERN]...\n"
         "Reports the firmware version stored in S-record (.srec) and segmented\n"
         "binary (.sbin) images. Each PATTERN is a file name or a wildcard pattern\n"
         "(* and ?, in the last component); with none, every *.srec and then every\n"
         "*.sbin of the current directory is read.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version of fwver and exit\n"
         "      --json     write one JSON object per line instead of the text report\n"
         "      --check    exit 1 when a file has no version, 2 when one cannot be\n"
         "                 read or a pattern matches nothing\n"
         "  -v, --verbose  say on standard error why a file shows no version\n"
         "  --             end the options; every argument after it is a pattern\n"
         "\n"
         "The version is in the record that starts at one of the six locations\n"
         "  0x82000 0x86000 0x86008 0x108010 0x3D8010 0x3DC010\n"
         "(data bytes 0-3, stored b0 b1 b2 b3 for b2.b3.b0.b1; at 0x86000 data\n"
         "bytes 16-19, in a record of at least 20).\n"
         "\n"
         "Exit status: 0 when the run went through (with --check: every file gave\n"
         "a version); 1 when fwver itself failed (with --check: some file gave no\n"
         "version); 2 for an unknown option (with --check: also a file that could\n"
         "not be opened or read, an unknown file type, a pattern that matched\n"
         "nothing, a directory that could not be searched, or fwver itself failed).\n";
}

const char* fwverVersion() { return FWVER_VERSION; }

bool checkRequested(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--check") == 0) return true;
  }
  return false;
}
