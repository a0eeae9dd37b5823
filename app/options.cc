#include "app/options.h"

#include <cstdlib>
#include <cstring>


namespace {

// Sets the flag that `arg` spells; false when it spells none.
bool takeFlag(const std::string& arg, Options* options) {
  const struct {
    const char* shortName;
    const char* longName;
    bool Options::*flag;
  } kFlags[] = {
      {"-h", "--help", &Options::help},
      {"-V", "--version", &Options::version},
      {nullptr, "--json", &Options::json},
      {nullptr, "--check", &Options::check},
      {"-v", "--verbose", &Options::verbose},
  };
  for (const auto& flag : kFlags) {
    if (arg == flag.longName || (flag.shortName && arg == flag.shortName)) {
      options->*flag.flag = true;
      return true;
    }
  }
  return false;
}

// Notes the first wrong value of the run.
void refuse(Options* options, std::string message) {
  if (options->usageError.empty()) options->usageError = std::move(message);
}

// The number that `text` spells, hex after "0x" or decimal, when it is one
// of at most 32 bits.
std::optional<uint32_t> numberOf(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
          std::string::npos) {
    return std::nullopt;
  }
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (value > 0xFFFFFFFF) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// --expect's value: four numbers 0..255 with dots between, as the report
// writes a version.
void takeExpect(const std::string& value, Options* options) {
  std::string text;
  size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const size_t dot = part < 3 ? value.find('.', start) : value.size();
    const std::string number = value.substr(start, dot == std::string::npos ? 0 : dot - start);
    if (dot == std::string::npos || number.empty() || number.size() > 3 ||
        number.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(number.c_str()) > 255) {
      refuse(options, "invalid version '" + value +
                          "' for --expect: four numbers 0-255 with dots, as 1.2.3.4");
      return;
    }
    text += (part ? "." : "") + std::to_string(std::atoi(number.c_str()));
    start = dot + 1;
  }
  if (options->expect) {
    refuse(options, "--expect is given twice");
    return;
  }
  options->expect = text;
}

// --location's value: ADDRESS or ADDRESS+OFFSET.
void takeLocation(const std::string& value, Options* options) {
  const size_t plus = value.find('+');
  const auto address = numberOf(value.substr(0, plus));
  const auto offset = plus == std::string::npos ? std::optional<uint32_t>(0)
                                                : numberOf(value.substr(plus + 1));
  if (!address || !offset) {
    refuse(options, "invalid location '" + value +
                        "' for --location: ADDRESS or ADDRESS+OFFSET, each hex with 0x or "
                        "decimal");
    return;
  }
  const uint32_t most = mostDataBytesAt(*address);
  if (*offset > most - 4) {
    refuse(options, "--location " + value + ": a record at " + addressText(*address) +
                        " carries at most " + std::to_string(most) +
                        " data bytes, so the version's offset can be at most " +
                        std::to_string(most - 4));
    return;
  }
  for (const VersionLocation& location : options->locations) {
    if (location.targetAddress == *address) {
      refuse(options, "--location " + addressText(*address) + " is given twice");
      return;
    }
  }
  if (options->locations.size() == kMostLocations) {
    refuse(options, "at most " + std::to_string(kMostLocations) + " --location values");
    return;
  }
  options->locations.push_back(chosenLocation(*address, *offset));
}

// The options that take a value.
struct ValueOption {
  const char* name;
  void (*take)(const std::string& value, Options* options);
};
constexpr ValueOption kValueOptions[] = {
    {"--expect", takeExpect},
    {"--location", takeLocation},
};

// Takes the value option that `args[*i]` spells, as "--name value" or
// "--name=value"; false when it spells none.
bool takeValueOption(const std::vector<std::string>& args, size_t* i, Options* options) {
  const std::string& arg = args[*i];
  for (const ValueOption& option : kValueOptions) {
    const size_t length = std::strlen(option.name);
    if (arg.compare(0, length, option.name) != 0) continue;
    if (arg.size() > length && arg[length] == '=') {
      option.take(arg.substr(length + 1), options);
      return true;
    }
    if (arg.size() != length) continue;
    if (*i + 1 == args.size()) {
      refuse(options, std::string("option '") + option.name + "' needs a value");
    } else {
      option.take(args[++*i], options);
    }
    return true;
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
    } else if (optionsEnded || !(takeFlag(arg, &options) || takeValueOption(args, &i, &options))) {
      options.patterns.push_back(arg);
      if (!optionsEnded && !arg.empty() && arg[0] == '-') {
        options.dashPatterns.push_back(arg);
      }
    }
  }
  if (options.expect) options.check = true;
  return options;
}

LocationSet locationsOf(const Options& options) {
  if (options.locations.empty()) return builtInLocations();
  return LocationSet{options.locations, true};
}

const char* usageText() {
  return "Usage: fwver [OPTION]... [PATTERN]...\n"
         "Reports the firmware version stored in S-record (.srec), segmented\n"
         "binary (.sbin), Intel HEX (.hex, .ihex, .ihx) and ELF (.elf, .axf) images,\n"
         "by extension in any letter case. Each PATTERN is a file name or a wildcard\n"
         "pattern (* and ?, in the last component); with none, every *.srec and then\n"
         "every *.sbin of the current directory is read.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version of fwver and exit\n"
         "      --json     write one JSON object per line instead of the text report\n"
         "                 and messages\n"
         "      --check    exit 0 when every file gave a version, 1 when one gave\n"
         "                 none, 2 when something went wrong (see Exit status); the\n"
         "                 output is the same\n"
         "      --expect VERSION\n"
         "                 like --check, and a version other than VERSION (four\n"
         "                 numbers 0-255 with dots, as 1.2.3.4) counts as none\n"
         "      --location ADDRESS[+OFFSET]\n"
         "                 in place of the built-in locations, read the version from\n"
         "                 data bytes OFFSET to OFFSET+3 of a record that starts at\n"
         "                 ADDRESS (hex with 0x or decimal; OFFSET is 0 if left out);\n"
         "                 up to 16 times\n"
         "  -v, --verbose  say on standard error why a file gave no version or was\n"
         "                 not read, which pattern matched nothing or could not be\n"
         "                 searched, which version is not --expect's, and the\n"
         "                 --location values in force\n"
         "  --             end the options; every argument after it is a pattern\n"
         "\n"
         "A value follows its option or '=' (--expect=1.2.3.4). An unknown option\n"
         "or a wrong value is refused (exit 2), even beside -h or -V.\n"
         "\n"
         "The version is in the record that starts at one of the six locations\n"
         "  0x82000 0x86000 0x86008 0x108010 0x3D8010 0x3DC010\n"
         "(data bytes 0-3, stored b0 b1 b2 b3 for b2.b3.b0.b1; at 0x86000 data\n"
         "bytes 16-19, in a record of at least 20). In an ELF file the records are\n"
         "the sections, each at its load address.\n"
         "\n"
         "Exit status:\n"
         "  0  the run went through; with --check, every file gave a version\n"
         "  1  fwver failed: it could not start, ran out of memory or could not\n"
         "     write standard output (or, with -v, standard error); with --check,\n"
         "     some file gave no version, or not --expect's, and nothing went wrong\n"
         "  2  an unknown option or a wrong value; with --check, also a pattern\n"
         "     that matched nothing, a file that could not be opened or read or\n"
         "     shrank while it was read, an unknown file type, a directory that\n"
         "     could not be searched, or a failure of fwver\n"
         "\n"
         "The manual, man fwver, tells more.\n";
}

const char* fwverVersion() { return FWVER_VERSION; }

bool checkRequested(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--check") == 0 || std::strcmp(argv[i], "--expect") == 0 ||
        std::strncmp(argv[i], "--expect=", 9) == 0) {
      return true;
    }
    if (std::strcmp(argv[i], "--location") == 0) ++i;  // its value
  }
  return false;
}
