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

TEST(ParseOptionsTest, UsageNamesEveryOptionAndLocation) {
  const std::string usage = usageText();
  for (const char* text : {"-h, --help", "-V, --version", "--json", "--check",
                           "-v, --verbose", "0x82000 0x86000 0x86008 0x108010 0x3D8010 0x3DC010"}) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
}

}  // namespace
