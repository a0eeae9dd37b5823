#include "app/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "app/image_formats.h"

namespace {

using Args = std::vector<std::string>;

// The flags of `o` as text, "hVjcv" with '-' for those not set.
std::string flags(const Options& o) {
  std::string text;
  text += o.help ? 'h' : '-';
  text += o.version ? 'V' : '-';
  text += o.json ? 'j' : '-';
  text += o.check ? 'c' : '-';
  text += o.verbose ? 'v' : '-';
  return text;
}

TEST(ParseOptionsTest, TakesOnlyExactSpellingsBeforeTheEnd) {
  const struct {
    Args args;
    const char* flags;
    Args patterns;
    Args dashPatterns;
  } cases[] = {
      {{}, "-----", {}, {}},
      {{"-h"}, "h----", {}, {}},
      {{"--help", "-V", "--version"}, "hV---", {}, {}},
      {{"--json", "a.srec", "--check", "-v"}, "--jcv", {"a.srec"}, {}},
      {{"--verbose", "*.sbin"}, "----v", {"*.sbin"}, {}},
      // Near spellings are patterns; those with a dash may be unknown options.
      {{"-a.srec", "--JSON", "-hv", "--help=x", "json"}, "-----",
       {"-a.srec", "--JSON", "-hv", "--help=x", "json"},
       {"-a.srec", "--JSON", "-hv", "--help=x"}},
      // After "--" everything is a pattern, "--" itself included.
      {{"--check", "--", "--json", "-v", "--"}, "---c-", {"--json", "-v", "--"}, {}},
      {{"--"}, "-----", {}, {}},
      // "-" names standard input, never an option.
      {{"-", ""}, "-----", {"-", ""}, {}},
      {{"--", "-", "-v"}, "-----", {"-", "-v"}, {}},
  };
  for (const auto& c : cases) {
    Args args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Options options = parseOptions(args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(flags(options), c.flags);
    EXPECT_EQ(options.patterns, c.patterns);
    EXPECT_EQ(options.dashPatterns, c.dashPatterns);

    // checkRequested, which finds --check without allocating, agrees.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    EXPECT_EQ(checkRequested(static_cast<int>(argv.size()), argv.data()), options.check);
  }
}

// The options with a value: their value, as "--name value" or
// "--name=value", and the first wrong one as the message that refuses it.
TEST(ParseOptionsTest, TakesExpectAndLocationValues) {
  const struct {
    Args args;
    const char* expect;     // null: none
    const char* locations;  // as the location list writes them
    const char* error;      // "" when none
  } cases[] = {
      {{"--expect", "1.2.3.4"}, "1.2.3.4", "", ""},
      {{"--expect=01.002.3.255"}, "1.2.3.255", "", ""},
      {{"--location", "0x82000", "--location=4096+16", "--location", "0XFFFFFF+247"}, nullptr,
       "0x82000, 0x1000+16, 0xFFFFFF+247", ""},
      {{"--location", "0xFFFF+248"}, nullptr, "0xFFFF+248", ""},
      {{"--expect"}, nullptr, "", "option '--expect' needs a value"},
      {{"--expect", "1.2.3"}, nullptr, "",
       "invalid version '1.2.3' for --expect: four numbers 0-255 with dots, as 1.2.3.4"},
      {{"--expect", "1.2.3.4.5"}, nullptr, "",
       "invalid version '1.2.3.4.5' for --expect: four numbers 0-255 with dots, as 1.2.3.4"},
      {{"--expect", "1.2.-3.4"}, nullptr, "",
       "invalid version '1.2.-3.4' for --expect: four numbers 0-255 with dots, as 1.2.3.4"},
      // An offset that no S-record line carries is the reading's to tell.
      {{"--location", "0x1000000+247"}, nullptr, "0x1000000+247", ""},
      {{"--location", "0x82000+65532"}, nullptr, "",
       "--location 0x82000+65532: OFFSET plus the layout's 4 bytes can be at most 65535, so "
       "the version's offset can be at most 65531"},
      {{"--location", "0x100000000"}, nullptr, "",
       "invalid location '0x100000000' for --location: ADDRESS or ADDRESS+OFFSET, each hex "
       "with 0x or decimal"},
      {{"--location", "12ab"}, nullptr, "",
       "invalid location '12ab' for --location: ADDRESS or ADDRESS+OFFSET, each hex with 0x "
       "or decimal"},
      {{"--location", "0x10", "--location", "16"}, nullptr, "0x10",
       "--location 0x10 is given twice"},
      {{"--expect", "1.2.3.4", "--expect=1.2.3.5"}, "1.2.3.4", "", "--expect is given twice"},
      {{"--expect=1.2.3.4", "--expect", "1.2.3.4"}, "1.2.3.4", "", "--expect is given twice"},
      {{"--base", "0x80000", "--base=0"}, nullptr, "", "--base is given twice"},
      {{"--base", "0x1_0000"}, nullptr, "",
       "invalid address '0x1_0000' for --base: hex with 0x or decimal"},
      // After "--", a value option is a pattern like any other argument.
      {{"--", "--expect", "1.2.3.4"}, nullptr, "", ""},
  };
  for (const auto& c : cases) {
    Args args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Options options = parseOptions(args);
    EXPECT_EQ(options.expect.value_or("(none)"), c.expect ? c.expect : "(none)");
    EXPECT_EQ(options.check, c.expect != nullptr);  // --expect implies --check
    EXPECT_EQ(locationListText({options.locations, true}), c.locations);
    EXPECT_EQ(options.usageError, c.error);
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    // Any --expect, even one with a wrong value, asks for --check's status.
    const bool asksExpect =
        !c.args.empty() && c.args[0] != "--" && c.args[0].rfind("--expect", 0) == 0;
    EXPECT_EQ(checkRequested(static_cast<int>(argv.size()), argv.data()), asksExpect);
  }
}

// Layouts after a colon, and --expect's value checked against the layouts
// of every --location, before it or after it.
TEST(ParseOptionsTest, TakesLayoutsAndTheTagsTheyPrint) {
  const char* const kFour = "four numbers 0-255 with dots, as 1.2.3.4";
  const char* const kMcuboot = "MAJOR.MINOR.REVISION+BUILD, as 1.2.3+4";
  const char* const kNoLayout =
      "' for --location: no layout '%s'; the layouts are 2301, 0123, 3210, mcuboot, u32le, "
      "u32be, str:N (N 1-64) or hex:N (N 1-32)";
  const auto noLayout = [&](const std::string& value, const std::string& name) {
    std::string text = "invalid location '" + value + kNoLayout;
    return text.replace(text.find("%s"), 2, name);
  };
  const struct {
    Args args;
    const char* expect;  // null: none
    const char* locations;
    std::string error;
  } cases[] = {
      {{"--location", "0x10000+20:mcuboot"}, nullptr, "0x10000+20:mcuboot", ""},
      {{"--location", "0x100:2301", "--location", "0x200"}, nullptr, "0x100:2301, 0x200:2301",
       ""},
      {{"--location=1:str:64", "--location", "2:hex:32", "--location", "3:u32be",
        "--location", "4:0123", "--location", "5:3210", "--location", "6:u32le"},
       nullptr, "0x1:str:64, 0x2:hex:32, 0x3:u32be, 0x4:0123, 0x5:3210, 0x6:u32le", ""},
      {{"--location", "0x100+65527:mcuboot"}, nullptr, "0x100+65527:mcuboot", ""},
      {{"--location", "0x100+65528:mcuboot"}, nullptr, "",
       "--location 0x100+65528:mcuboot: OFFSET plus the layout's 8 bytes can be at most "
       "65535, so the version's offset can be at most 65527"},
      {{"--location", "0x100:str:65"}, nullptr, "", noLayout("0x100:str:65", "str:65")},
      {{"--location", "0x100:hex:0"}, nullptr, "", noLayout("0x100:hex:0", "hex:0")},
      {{"--location", "0x100:MCUBOOT"}, nullptr, "", noLayout("0x100:MCUBOOT", "MCUBOOT")},
      {{"--location", "0x100:"}, nullptr, "", noLayout("0x100:", "")},
      {{"--location", "zz:mcuboot"}, nullptr, "",
       "invalid location 'zz:mcuboot' for --location: ADDRESS or ADDRESS+OFFSET, each hex "
       "with 0x or decimal"},
      // Tags at the built-in layout: as given; four numbers as before.
      {{"--expect", "v1.2.3.4"}, "v1.2.3.4", "", ""},
      {{"--expect", "V01.2.*"}, "V01.2.*", "", ""},
      {{"--expect", "*"}, "*", "", ""},
      {{"--expect", "1.2.3+4"}, nullptr, "",
       std::string("invalid version '1.2.3+4' for --expect: ") + kFour},
      {{"--expect", "v1.2.3.256"}, nullptr, "",
       std::string("invalid version 'v1.2.3.256' for --expect: ") + kFour},
      {{"--expect", "1.2.3.4.*"}, nullptr, "",
       std::string("invalid version '1.2.3.4.*' for --expect: ") + kFour},
      {{"--expect", "0001.2.3.4"}, nullptr, "",
       std::string("invalid version '0001.2.3.4' for --expect: ") + kFour},
      // The layouts of every --location tell what --expect may be.
      {{"--expect", "v1.2.3+4", "--location", "0x10000+20:mcuboot"}, "v1.2.3+4",
       "0x10000+20:mcuboot", ""},
      {{"--expect", "1.2.3.4", "--location", "0x10000+20:mcuboot"}, nullptr,
       "0x10000+20:mcuboot", std::string("invalid version '1.2.3.4' for --expect: ") + kMcuboot},
      {{"--location", "1:mcuboot", "--location", "2", "--expect", "01.2.3.4"}, "1.2.3.4",
       "0x1:mcuboot, 0x2:2301", ""},
      {{"--location", "1:str:8", "--expect", "01.2.3.4"}, "01.2.3.4", "0x1:str:8", ""},
      {{"--location", "1:str:4", "--expect", "1.2.3.4"}, nullptr, "0x1:str:4",
       "invalid version '1.2.3.4' for --expect: up to 4 printable ASCII characters"},
      {{"--location", "1:hex:4", "--expect", "0123abcd"}, "0123abcd", "0x1:hex:4", ""},
      {{"--location", "1:hex:4", "--expect", "0123ABCD"}, nullptr, "0x1:hex:4",
       "invalid version '0123ABCD' for --expect: 8 lower-case hex digits"},
      {{"--location", "1:u32le", "--expect", "4294967295"}, "4294967295", "0x1:u32le", ""},
      {{"--expect", "x", "--location", "1:u32le", "--location", "2:mcuboot",
        "--location", "3:u32be"},
       nullptr, "0x1:u32le, 0x2:mcuboot, 0x3:u32be",
       std::string("invalid version 'x' for --expect: one number 0-4294967295; or ") + kMcuboot},
      // The first wrong value is told, --expect's as any other.
      {{"--expect", "x", "--location", "zz"}, nullptr, "",
       std::string("invalid version 'x' for --expect: ") + kFour},
      {{"--location", "zz", "--expect", "x"}, nullptr, "",
       "invalid location 'zz' for --location: ADDRESS or ADDRESS+OFFSET, each hex with 0x or "
       "decimal"},
  };
  for (const auto& c : cases) {
    Args args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Options options = parseOptions(args);
    EXPECT_EQ(options.expect.value_or("(none)"), c.expect ? c.expect : "(none)");
    EXPECT_EQ(locationListText({options.locations, true}), c.locations);
    EXPECT_EQ(options.usageError, c.error);
  }
}

// A comparison is taken as given where a layout of the run orders its
// versions, and refused with the forms it may take otherwise.
TEST(ParseOptionsTest, TakesComparisonsWhereALayoutOrdersVersions) {
  const struct {
    Args args;
    const char* expect;  // null: none
    std::string error;
  } cases[] = {
      {{"--expect", ">=1.4"}, ">=1.4", ""},
      {{"--expect=<2.0"}, "<2.0", ""},
      {{"--expect", "=01.4.2"}, "=01.4.2", ""},  // as given, leading zero and all
      {{"--expect", ">=1.4.2+8", "--location", "1:mcuboot"}, ">=1.4.2+8", ""},
      {{"--expect", "1.2.3", "--location", "1:mcuboot"}, "1.2.3", ""},
      {{"--expect", ">=5.1-dev", "--location", "1:str:32"}, ">=5.1-dev", ""},
      {{"--expect", ">=1.4", "--location", "1:hex:4", "--location", "2:str:8"}, ">=1.4", ""},
      {{"--expect", ">=1.4", "--location", "1:hex:4", "--location", "2:hex:32"}, nullptr,
       "invalid comparison '>=1.4' for --expect: a hex:N version has no order to compare"},
      {{"--expect", ">=1..4"}, nullptr,
       "invalid comparison '>=1..4' for --expect: up to four numbers with dots, as >=1.4"},
      {{"--expect", ">=1.4.2.1", "--location", "1:u32le", "--location", "2:mcuboot",
        "--location", "3:hex:4", "--location", "4:u32be"},
       nullptr,
       "invalid comparison '>=1.4.2.1' for --expect: one number, as >=42; or up to three numbers "
       "with dots and +BUILD, as >=1.4.2+7"},
      // A sign without a version after it is literal text for a string.
      {{"--expect", ">=dev", "--location", "1:str:8"}, ">=dev", ""},
      {{"--expect", ">=dev", "--location", "a=1:str:8"}, ">=dev", ""},
      {{"--expect", ">=1.4.2", "--location", "1:str:4"}, nullptr,
       "invalid version '>=1.4.2' for --expect: up to 4 printable ASCII characters"},
      {{"--expect", "a=>=1.4.2", "--location", "a=1:str:4"}, nullptr, ""},
  };
  for (const auto& c : cases) {
    Args args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Options options = parseOptions(args);
    EXPECT_EQ(options.expect.value_or("(none)"), c.expect ? c.expect : "(none)");
    EXPECT_EQ(options.usageError, c.error);
  }
}

// --type names a format of the table by its kind; "-", standard input, may
// stand once among the patterns, after "--" too.
TEST(ParseOptionsTest, TakesTypeAndStandardInput) {
  const char* const kTwice = "'-' is given twice: standard input can be read only once";
  const struct {
    Args args;
    const char* type;  // the format's kind; "" for none
    Args patterns;
    std::string error;
  } cases[] = {
      {{"--type", "elf", "-"}, "elf", {"-"}, ""},
      {{"--type=bin", "a.x"}, "bin", {"a.x"}, ""},
      {{"--type", "ELF"}, "", {}, "invalid type 'ELF' for --type: the types are " + kindList()},
      {{"--type", ".srec"}, "", {}, "invalid type '.srec' for --type: the types are " + kindList()},
      {{"--type"}, "", {}, "option '--type' needs a value"},
      {{"a.srec", "-", "b.srec"}, "", {"a.srec", "-", "b.srec"}, ""},
      {{"-", "a.srec", "-"}, "", {"-", "a.srec", "-"}, kTwice},
      {{"-", "--", "-"}, "", {"-", "-"}, kTwice},
      {{"--type", "elf", "--type=bin"}, "elf", {}, "--type is given twice"},
  };
  for (const auto& c : cases) {
    Args args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Options options = parseOptions(args);
    EXPECT_EQ(options.type ? options.type->kind : "", std::string(c.type));
    EXPECT_EQ(options.patterns, c.patterns);
    EXPECT_TRUE(options.dashPatterns.empty());
    EXPECT_EQ(options.usageError, c.error);
  }
  // Every kind of the table, later rows' too, is a type.
  std::string kinds = kindList();
  for (const char* separator : {", ", " and "}) {
    const size_t length = std::strlen(separator);
    for (size_t at; (at = kinds.find(separator)) != std::string::npos;) {
      kinds.replace(at, length, " ");
    }
  }
  std::istringstream words(kinds);
  int count = 0;
  for (std::string kind; words >> kind; ++count) {
    const Options options = parseOptions({"fwver", "--type", kind});
    EXPECT_EQ(options.usageError, "") << kind;
    ASSERT_NE(options.type, nullptr) << kind;
    EXPECT_EQ(options.type->kind, kind);
  }
  EXPECT_GE(count, 5);
}

TEST(ParseOptionsTest, TakesAtMostSixteenLocations) {
  Args args = {"fwver"};
  for (int i = 0; i <= 16; ++i) {
    args.push_back("--location");
    args.push_back(std::to_string(0x1000 * (i + 1)));
  }
  EXPECT_EQ(parseOptions(args).usageError, "at most 16 --location values");
  args.resize(args.size() - 2);
  EXPECT_EQ(parseOptions(args).usageError, "");
  EXPECT_TRUE(locationsOf(parseOptions(args)).chosen);
  EXPECT_FALSE(locationsOf(parseOptions({"fwver"})).chosen);
}

TEST(ParseOptionsTest, TakesAFamilyOf32Bits) {
  const struct {
    Args args;
    std::optional<uint32_t> family;
    std::string error;
  } cases[] = {
      {{"fwver"}, std::nullopt, ""},
      {{"fwver", "--family", "0xE48BFF56"}, 0xE48BFF56, ""},
      {{"fwver", "--family=4294967295"}, 0xFFFFFFFF, ""},
      {{"fwver", "--family", "0x100000000"}, std::nullopt,
       "invalid family '0x100000000' for --family: hex with 0x or decimal"},
      {{"fwver", "--family=RP2040"}, std::nullopt,
       "invalid family 'RP2040' for --family: hex with 0x or decimal"},
      {{"fwver", "--family"}, std::nullopt, "option '--family' needs a value"},
      {{"fwver", "--family", "1", "--family=2"}, 1, "--family is given twice"},
  };
  for (const auto& c : cases) {
    const Options options = parseOptions(c.args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(options.family, c.family);
    EXPECT_EQ(options.usageError, c.error);
    EXPECT_TRUE(options.patterns.empty());
  }
}

TEST(ParseOptionsTest, UsageNamesEveryOptionAndLocation) {
  const std::string usage = usageText();
  for (const char* text : {"-h, --help", "-V, --version", "--json", "--check",
                           "--expect VERSION", "--location [NAME=]ADDRESS[+OFFSET][:LAYOUT]",
                           "--type FORMAT", "--family ID",
                           "-v, --verbose",
                           "0x82000 0x86000 0x86008 0x108010 0x3D8010 0x3DC010", "man fwver"}) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
}

// Named locations: every location named or none, names of their own
// spelling, each once, sharing an address; --expect NAME=VERSION of one.
TEST(ParseOptionsTest, TakesNamedLocations) {
  const struct {
    Args args;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> expects;
    std::string error;
  } cases[] = {
      {{"--location", "boot=0x0+20:mcuboot", "--location=app.v2=0x10000+20:mcuboot"},
       {"boot", "app.v2"}, {}, ""},
      {{"--location", "ver=0x3F400020+16:str:32", "--location", "name=0x3F400020+48:str:32"},
       {"ver", "name"}, {}, ""},
      {{"--location", "a=0x0", "--expect", "a=1.2.3.4", "--expect", "5.6.7.8"}, {"a"},
       {{"a", "1.2.3.4"}}, ""},
      {{"--location", "0x0", "--location", "a=0x10"}, {}, {},
       "--location a=0x10: either every --location is named or none is"},
      {{"--location", "9lives=0x0"}, {}, {},
       "invalid name '9lives' for --location: a letter, then letters, digits, '_', '-' or '.', "
       "at most 32"},
      {{"--location", std::string(33, 'n') + "=0x0"}, {}, {},
       "invalid name '" + std::string(33, 'n') + "' for --location: a letter, then letters, "
       "digits, '_', '-' or '.', at most 32"},
      {{"--location", "a=0x0", "--expect", "a=1.2.3.4", "--expect", "a=1.2.3.4"}, {"a"},
       {{"a", "1.2.3.4"}}, "--expect a is given twice"},
      {{"--location", "a=0x0:mcuboot", "--expect", "a=1.2.3.4"}, {"a"}, {},
       "invalid version '1.2.3.4' for --expect a: MAJOR.MINOR.REVISION+BUILD, as 1.2.3+4"},
      // Without names, NAME=VERSION is no name's.
      {{"--location", "0x0:str:8", "--expect", "a=b"}, {}, {}, ""},
  };
  for (const auto& c : cases) {
    Args args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Options options = parseOptions(args);
    EXPECT_EQ(options.usageError, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(options.locationNames, c.names);
    EXPECT_EQ(options.namedExpects, c.expects);
  }
}

}  // namespace
