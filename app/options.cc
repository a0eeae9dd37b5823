#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/image_formats.h"
#include "image/headers/header_version.h"
#include "version/expected_version.h"
#include "version/version_layout.h"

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
      {nullptr, "--by-address", &Options::byAddress},
      {nullptr, "--scan", &Options::scan},
      {nullptr, "--digest", &Options::digest},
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

// What a first reading of the command line found of every --location,
// which tells what --expect's value may be; the first reading has none.
using RunLocations = const Options*;

// The most characters of a location's name.
constexpr size_t kMostNameLength = 32;

// Whether `name` is a location's name: a letter, then letters, digits,
// '_', '-' and '.', at most kMostNameLength.
bool isLocationName(const std::string& name) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.empty() || name.size() > kMostNameLength || !letter(name[0])) return false;
  for (const char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// The layouts of a run of `locations`: the built-in one without any and
// without `scan`; with it, also those of every kind of header.
std::vector<VersionLayout> layoutsOf(const std::vector<VersionLocation>& locations,
                                     bool scan = false) {
  std::vector<VersionLayout> layouts;
  for (const VersionLocation& location : locations) layouts.push_back(location.layout);
  if (scan) {
    for (const HeaderKind kind : kHeaderKinds) layouts.push_back(headerVersionLayout(kind));
  }
  if (layouts.empty()) layouts.push_back(VersionLayout());
  return layouts;
}

// What the versions of `layouts` look like, each form once.
std::string formsText(const std::vector<VersionLayout>& layouts) {
  std::vector<std::string> forms;
  for (const VersionLayout& layout : layouts) {
    const std::string form = layoutFormText(layout);
    bool known = false;
    for (const std::string& f : forms) known |= f == form;
    if (!known) forms.push_back(form);
  }
  std::string text;
  for (const std::string& form : forms) text += (text.empty() ? "" : "; or ") + form;
  return text;
}

// What a comparison's version may be for `layouts`, each form once; that
// a hex:N version has no order when every layout is one.
std::string comparisonFormsText(const std::vector<VersionLayout>& layouts) {
  std::vector<std::string> forms;
  for (const VersionLayout& layout : layouts) {
    const std::string form = comparisonFormText(layout);
    if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) {
      forms.push_back(form);
    }
  }
  if (forms.empty()) return "a hex:N version has no order to compare";
  std::string text;
  for (const std::string& form : forms) text += (text.empty() ? "" : "; or ") + form;
  return text;
}

// Why no layout of `layouts` can match `value`, as the refusal of `what`
// ("--expect", or "--expect NAME") says it.
std::string expectRefusal(const std::string& value, const std::vector<VersionLayout>& layouts,
                          TextComparison text, const std::string& what = "--expect") {
  bool compares = false;
  for (const VersionLayout& layout : layouts) {
    compares |= text == TextComparison::kOrdered || layout.kind != LayoutKind::kString;
  }
  // A value with a sign is worded as a comparison where one may stand.
  if (compares && !value.empty() && std::strchr("<>=", value[0]) != nullptr) {
    return "invalid comparison '" + value + "' for " + what + ": " +
           comparisonFormsText(layouts);
  }
  return "invalid version '" + value + "' for " + what + ": " + formsText(layouts);
}

// --expect's value as the report names it: four numbers with dots without
// their leading zeros ("01.002.3.255" is 1.2.3.255), unless a layout of
// text may hold it as it is written; any other value as given.
std::string shownExpect(const std::string& value, const std::vector<VersionLayout>& layouts) {
  bool text = false;
  for (const VersionLayout& layout : layouts) text |= layoutNumbers(layout) == 0;
  const bool fourNumbers = !value.empty() && value[0] >= '0' && value[0] <= '9' &&
                           value.back() != '*' && layoutCanMatch(VersionLayout(), value);
  if (text || !fourNumbers) return value;
  std::string shown;
  for (size_t start = 0;;) {
    const size_t dot = value.find('.', start);
    shown += std::to_string(std::atoi(value.substr(start, dot - start).c_str()));
    if (dot == std::string::npos) return shown;
    shown += '.';
    start = dot + 1;
  }
}

// Notes --expect NAME=VERSION unless NAME has one already.
void noteNamedExpect(const std::string& name, const std::string& version, Options* options) {
  for (const auto& named : options->namedExpects) {
    if (named.first == name) {
      refuse(options, "--expect " + name + " is given twice");
      return;
    }
  }
  options->namedExpects.emplace_back(name, version);
}

// --expect NAME=VERSION where NAME is a header kind ("mcuboot") or a
// header ("mcuboot@0x10000") that --scan may find; noted by the name as
// the scan writes it.
void takeHeaderExpect(const HeaderName& headers, const std::string& version, Options* options) {
  const std::string name = headerNameText(headers);
  const std::vector<VersionLayout> layouts = {headerVersionLayout(headers.kind)};
  if (!layoutCanMatch(layouts[0], version)) {
    refuse(options,
           expectRefusal(version, layouts, TextComparison::kOrdered, "--expect " + name));
    return;
  }
  noteNamedExpect(name, version, options);
}

// --expect NAME=VERSION: the version that the named location NAME must
// give (or, with --scan, the headers NAME); false when `value` names
// none, for takeExpect to take.
bool takeNamedExpect(const std::string& value, const Options& run, Options* options) {
  const size_t equals = value.find('=');
  if ((run.locationNames.empty() && !run.scan) || equals == std::string::npos) return false;
  const std::string name = value.substr(0, equals);
  const std::string version = value.substr(equals + 1);
  if (run.scan) {
    if (const std::optional<HeaderName> headers = headerNameOf(name)) {
      takeHeaderExpect(*headers, version, options);
      return true;
    }
  }
  if (!isLocationName(name)) return false;
  for (size_t i = 0; i < run.locationNames.size(); ++i) {
    if (run.locationNames[i] != name) continue;
    const std::vector<VersionLayout> layouts = {run.locations[i].layout};
    if (!layoutCanMatch(layouts[0], version)) {
      refuse(options,
             expectRefusal(version, layouts, TextComparison::kOrdered, "--expect " + name));
      return true;
    }
    noteNamedExpect(name, shownExpect(version, layouts), options);
    return true;
  }
  refuse(options, "--expect " + value + ": no --location is named '" + name + "'");
  return true;
}

// --expect's value: a version or a tag that a layout of the run can print,
// or a comparison that a layout of the run can hold; in a run of named
// locations, also one location's own.
void takeExpect(const std::string& value, RunLocations run, Options* options) {
  if (run == nullptr) {
    options->expect = value;
    return;
  }
  if (takeNamedExpect(value, *run, options)) return;
  const std::vector<VersionLayout> layouts = layoutsOf(run->locations, run->scan);
  const TextComparison text = textComparisonOf(*run);
  bool printable = false;
  for (const VersionLayout& layout : layouts) printable |= layoutCanMatch(layout, value, text);
  if (!printable) {
    refuse(options, expectRefusal(value, layouts, text));
    return;
  }
  if (options->expect) {
    refuse(options, "--expect is given twice");
    return;
  }
  options->expect = shownExpect(value, layouts);
}

// The NAME of `--location NAME=...`, "" for a value without one; none,
// the value refused, when the name is wrong, taken, or would make the
// run's locations named and unnamed both.
std::optional<std::string> locationNameOf(const std::string& value, Options* options) {
  const size_t equals = value.find('=');
  const bool named = equals != std::string::npos;
  if (!options->locations.empty() && named != !options->locationNames.empty()) {
    refuse(options, "--location " + value + ": either every --location is named or none is");
    return std::nullopt;
  }
  if (!named) return "";
  const std::string name = value.substr(0, equals);
  if (!isLocationName(name)) {
    refuse(options, "invalid name '" + name + "' for --location: a letter, then letters, "
                    "digits, '_', '-' or '.', at most " + std::to_string(kMostNameLength));
    return std::nullopt;
  }
  for (const std::string& taken : options->locationNames) {
    if (taken == name) {
      refuse(options, "--location " + name + " is given twice");
      return std::nullopt;
    }
  }
  return name;
}

// The location that `value`, ADDRESS or ADDRESS+OFFSET, either with
// ":LAYOUT", spells; none, refused as --location `given`, when it is wrong.
std::optional<VersionLocation> locationOf(const std::string& value, const std::string& given,
                                          Options* options) {
  const size_t colon = value.find(':');
  const std::string place = value.substr(0, colon);
  const size_t plus = place.find('+');
  const auto address = numberOf(place.substr(0, plus));
  const auto offset = plus == std::string::npos ? std::optional<uint32_t>(0)
                                                : numberOf(place.substr(plus + 1));
  if (!address || !offset) {
    refuse(options, "invalid location '" + given +
                        "' for --location: ADDRESS or ADDRESS+OFFSET, each hex with 0x or "
                        "decimal");
    return std::nullopt;
  }
  VersionLayout layout;
  if (colon != std::string::npos) {
    const std::string name = value.substr(colon + 1);
    const auto named = layoutNamed(name);
    if (!named) {
      refuse(options, "invalid location '" + given + "' for --location: no layout '" + name +
                          "'; the layouts are " + layoutNames());
      return std::nullopt;
    }
    layout = *named;
  }
  if (uint64_t{*offset} + layout.size > kMostVersionReach) {
    refuse(options, "--location " + given + ": OFFSET plus the layout's " +
                        std::to_string(layout.size) + " bytes can be at most " +
                        std::to_string(kMostVersionReach) +
                        ", so the version's offset can be at most " +
                        std::to_string(kMostVersionReach - layout.size));
    return std::nullopt;
  }
  return chosenLocation(*address, *offset, layout);
}

// --location's value: [NAME=]ADDRESS, or ADDRESS+OFFSET, either with
// ":LAYOUT".
void takeLocation(const std::string& given, RunLocations, Options* options) {
  const std::optional<std::string> name = locationNameOf(given, options);
  if (!name) return;
  const std::string value = name->empty() ? given : given.substr(name->size() + 1);
  const std::optional<VersionLocation> location = locationOf(value, given, options);
  if (!location) return;
  // Named, two locations may share an address: a version at +16 and a
  // project's name at +48.
  for (const VersionLocation& taken : options->locations) {
    if (name->empty() && taken.targetAddress == location->targetAddress) {
      refuse(options, "--location " + addressText(location->targetAddress) + " is given twice");
      return;
    }
  }
  if (options->locations.size() == kMostLocations) {
    refuse(options, "at most " + std::to_string(kMostLocations) + " --location values");
    return;
  }
  options->locations.push_back(*location);
  if (!name->empty()) options->locationNames.push_back(*name);
}

// --base's value: the address of a raw image's first byte.
void takeBase(const std::string& value, RunLocations, Options* options) {
  const auto base = numberOf(value);
  if (!base) {
    refuse(options, "invalid address '" + value + "' for --base: hex with 0x or decimal");
    return;
  }
  if (options->base) {
    refuse(options, "--base is given twice");
    return;
  }
  options->base = *base;
}

// --type's value: the kind of a format of the table.
void takeType(const std::string& value, RunLocations, Options* options) {
  const ImageFormat* format = formatOfKind(value);
  if (format == nullptr) {
    refuse(options, "invalid type '" + value + "' for --type: the types are " + kindList());
    return;
  }
  if (options->type) {
    refuse(options, "--type is given twice");
    return;
  }
  options->type = format;
}

// --family's value: the family ID of the UF2 blocks to read.
void takeFamily(const std::string& value, RunLocations, Options* options) {
  const auto family = numberOf(value);
  if (!family) {
    refuse(options, "invalid family '" + value + "' for --family: hex with 0x or decimal");
    return;
  }
  if (options->family) {
    refuse(options, "--family is given twice");
    return;
  }
  options->family = *family;
}

// The options that take a value.
struct ValueOption {
  const char* name;
  void (*take)(const std::string& value, RunLocations run, Options* options);
};
constexpr ValueOption kValueOptions[] = {
    {"--expect", takeExpect},
    {"--location", takeLocation},
    {"--base", takeBase},
    {"--type", takeType},
    {"--family", takeFamily},
};

// Takes the value option that `args[*i]` spells, as "--name value" or
// "--name=value"; false when it spells none.
bool takeValueOption(const std::vector<std::string>& args, size_t* i, RunLocations run,
                     Options* options) {
  const std::string& arg = args[*i];
  for (const ValueOption& option : kValueOptions) {
    const size_t length = std::strlen(option.name);
    if (arg.compare(0, length, option.name) != 0) continue;
    if (arg.size() > length && arg[length] == '=') {
      option.take(arg.substr(length + 1), run, options);
      return true;
    }
    if (arg.size() != length) continue;
    if (*i + 1 == args.size()) {
      refuse(options, std::string("option '") + option.name + "' needs a value");
    } else {
      option.take(args[++*i], run, options);
    }
    return true;
  }
  return false;
}

// The argument "-": standard input, which can be read only once.
void takeStandardInput(Options* options) {
  for (const std::string& pattern : options->patterns) {
    if (pattern == kStandardInput) {
      refuse(options, "'-' is given twice: standard input can be read only once");
      return;
    }
  }
}

// Takes the arguments in order; `run` as for takeExpect. The first reading
// keeps no patterns: only its locations are read.
Options parseInOrder(const std::vector<std::string>& args, RunLocations run) {
  Options options;
  if (run != nullptr) options.patterns.reserve(args.size());
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Every option starts with '-': a shell's thousands of names are no
    // options, told at a glance.
    const bool dash = !arg.empty() && arg[0] == '-';
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !dash ||
               !(takeFlag(arg, &options) || takeValueOption(args, &i, run, &options))) {
      if (run == nullptr) continue;
      if (arg == kStandardInput) {
        takeStandardInput(&options);
      } else if (!optionsEnded && !arg.empty() && arg[0] == '-') {
        options.dashPatterns.push_back(arg);
      }
      options.patterns.push_back(arg);
    }
  }
  if (options.expect || !options.namedExpects.empty()) options.check = true;
  if (options.scan && !options.locations.empty() && options.locationNames.empty()) {
    refuse(&options, "--scan reads no unnamed --location: name each one, as "
                     "--location app=0x10000+20:mcuboot");
  }
  for (const std::string& name : options.locationNames) {
    if (options.scan && headerNameOf(name)) {
      refuse(&options, "--location " + name + ": beside --scan, " + name +
                           " names a kind of header; name the location otherwise");
    }
  }
  return options;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  // --expect's value is checked against the layouts of every --location,
  // those after it too: a first reading finds them.
  const Options first = parseInOrder(args, nullptr);
  return parseInOrder(args, &first);
}

TextComparison textComparisonOf(const Options& options) {
  return options.locationNames.empty() && !options.scan ? TextComparison::kLiteral
                                                         : TextComparison::kOrdered;
}

LocationSet locationsOf(const Options& options) {
  if (options.locations.empty()) return builtInLocations();
  return LocationSet{options.locations, true};
}

const char* usageText() {
  return "Usage: fwver [OPTION]... [PATTERN]...\n"
         "Reports the firmware version stored in S-record (.srec, .s19, .s28, .s37,\n"
         ".mot, .sx), segmented binary (.sbin), Intel HEX (.hex, .ihex, .ihx, .mcs,\n"
         ".a43), ELF (.elf, .axf, .out), raw binary (.bin), UF2 (.uf2) and DfuSe\n"
         "(.dfu) images, by extension in any letter case, and TI-TXT by --type.\n"
         "Each PATTERN is a file name or a wildcard pattern (* and ?, in the last\n"
         "component); with none, every *.srec and then every *.sbin of the current\n"
         "directory is read. The PATTERN - reads standard input, as --type says, or\n"
         "as its first bytes tell an S-record, Intel HEX, ELF, UF2 or DfuSe image.\n"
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
         "                 like --check, and a version other than VERSION counts as\n"
         "                 none: four numbers 0-255 with dots (1.2.3.4), or a version\n"
         "                 as the --location layouts write it; a leading v is\n"
         "                 ignored, a final * matches any rest (v1.2.*); or >=, >,\n"
         "                 <=, < or = and a version, compared number by number (>=1.4);\n"
         "                 NAME=VERSION for the location NAME alone (with --scan,\n"
         "                 also a kind, mcuboot, or a header, mcuboot@0x10000)\n"
         "      --location [NAME=]ADDRESS[+OFFSET][:LAYOUT]\n"
         "                 in place of the built-in locations, read the version from\n"
         "                 data bytes OFFSET on of a record that starts at ADDRESS\n"
         "                 (hex with 0x or decimal; OFFSET is 0 if left out), in\n"
         "                 LAYOUT: 2301 (the built-in order, b2.b3.b0.b1), 0123,\n"
         "                 3210, mcuboot, u32le, u32be, str:N or hex:N; up to 16 times;\n"
         "                 with a NAME for each, every one is read in every file and\n"
         "                 reported as FILE [NAME]\n"
         "      --by-address\n"
         "                 a location's version bytes may lie in any records, not\n"
         "                 only in one that starts there; erased bytes (0xFF) are\n"
         "                 passed over\n"
         "      --scan     report every MCUboot, ESP-IDF and Zephyr header in each\n"
         "                 image's memory as FILE [KIND@ADDRESS], in place of the\n"
         "                 built-in locations; named locations are read too\n"
         "      --digest   after each file's versions, Digest: sha256:HEX - FILE, the\n"
         "                 SHA-256 of its memory from its lowest address to its\n"
         "                 highest, holes as 0xFF: one for one build in any format\n"
         "      --base ADDRESS\n"
         "                 the address of a raw binary's (.bin) first byte; 0 without it\n"
         "      --type FORMAT\n"
         "                 read every match, and standard input, as FORMAT, whatever\n"
         "                 its name: srec, sbin, ihex, elf, bin, uf2, dfuse or ti-txt\n"
         "      --family ID\n"
         "                 read only the UF2 blocks of family ID (hex with 0x or\n"
         "                 decimal); without it, every block\n"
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
