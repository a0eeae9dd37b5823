#include "app/options.h"

#include <gtest/gtest.h>

#include <cstring>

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
      {{"-", ""}, "-----", {"-", ""}, {"-"}},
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
      {{"--location", "0x1000000+247"}, nullptr, "",
       "--location 0x1000000+247: a record at 0x1000000 carries at most 250 data bytes, so "
       "the version's offset can be at most 246"},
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

TEST(ParseOptionsTest, UsageNamesEveryOptionAndLocation) {
  const std::string usage = usageText();
  for (const char* text : {"-h, --help", "-V, --version", "--json", "--check",
                           "--expect VERSION", "--location ADDRESS[+OFFSET]", "-v, --verbose",
                           "0x82000 0x86000 0x86008 0x108010 0x3D8010 0x3DC010", "man fwver"}) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
}

}  // namespace
