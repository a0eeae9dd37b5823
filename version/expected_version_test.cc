#include "version/expected_version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A version that `layout` reads from `bytes`.
VersionClass versionOf(const char* layout, const std::string& bytes) {
  std::string padded = bytes;
  padded.resize(64, '\0');
  return VersionClass::fromLayout(*layoutNamed(layout),
                                  reinterpret_cast<const uint8_t*>(padded.data()), "f");
}

TEST(ExpectedVersionTest, TagsMatchAsReleasePipelinesWriteThem) {
  const VersionClass v1234 = versionOf("2301", std::string("\x03\x04\x01\x02", 4));
  const VersionClass v1207 = versionOf("0123", std::string("\x01\x02\x00\x07", 4));
  const VersionClass v1200 = versionOf("0123", std::string("\x01\x14\x00\x00", 4));  // 1.20.0.0
  const VersionClass mcuboot = versionOf("mcuboot", std::string("\x01\x02\x03\x00\x04", 5));
  const VersionClass number = versionOf("u32le", std::string("\x2A", 1));
  const VersionClass esp = versionOf("str:32", "v5.1-dev-1702-g8d24aa1760-dirty");
  const VersionClass hash = versionOf("hex:4", "\x8d\x24\xaa\x17");
  const struct {
    const VersionClass& version;
    const char* expected;
    bool matches;
  } cases[] = {
      {v1234, "1.2.3.4", true},
      {v1234, "v1.2.3.4", true},
      {v1234, "V01.02.003.4", true},
      {v1234, "1.2.3.5", false},
      {v1234, "1.2.3", false},
      {v1234, "1.2.3.4.5", false},
      {v1234, "*", true},
      {v1234, "v*", true},
      {v1207, "1.2.*", true},
      {v1200, "1.2.*", false},
      {v1200, "1.2*", false},  // a number before '*' is whole
      {v1200, "1.20*", true},
      {v1234, "1.2.3.4*", true},
      {mcuboot, "v1.2.3+4", true},
      {mcuboot, "v1.2.*", true},
      {mcuboot, "1.2.3+*", true},
      {mcuboot, "1.3.*", false},
      {mcuboot, "1.2.3.4", false},  // the sign before the build counts
      {number, "42", true},
      {number, "042", true},
      {number, "v42", true},
      {number, "4*", false},
      {esp, "v5.1-dev-1702-g8d24aa1760-dirty", true},
      {esp, "5.1-dev-1702-g8d24aa1760-dirty", true},  // v left aside on both sides
      {esp, "V5.1-dev*", true},
      {esp, "v05.1-dev-1702-g8d24aa1760-dirty", false},  // text compares exactly
      {esp, "v5.1-dev", false},
      {hash, "8d24aa17", true},
      {hash, "8d24*", true},
      {hash, "08d24aa17", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version.versionText() + " against " + c.expected);
    EXPECT_EQ(versionMatches(c.version, c.expected), c.matches);
  }
}

TEST(ExpectedVersionTest, ValuesMatchOnlyWhatALayoutCanPrint) {
  const struct {
    const char* layout;
    const char* expected;
    bool printable;
  } cases[] = {
      {"2301", "1.2.3.4", true},
      {"2301", "255.255.255.255", true},
      {"2301", "1.2.3.256", false},
      {"2301", "1.2.3.0004", false},  // at most three digits, as before
      {"2301", "1.2.3", false},
      {"2301", "1.2.3.", false},
      {"2301", "1..2.3", false},
      {"2301", "1.2.3.4.*", false},
      {"2301", "1.2.", false},
      {"2301", "1.2.*", true},
      {"2301", "*", true},
      {"2301", "", false},
      {"2301", "v", false},
      {"2301", "1.2.3+4", false},
      {"3210", "v1.2.3.4", true},
      {"mcuboot", "1.2.3+4", true},
      {"mcuboot", "255.255.65535+4294967295", true},
      {"mcuboot", "1.2.65536+4", false},
      {"mcuboot", "1.2.3+4294967296", false},
      {"mcuboot", "1.2.3.4", false},
      {"mcuboot", "1.2.*", true},
      {"u32be", "4294967295", true},
      {"u32be", "4294967296", false},
      {"u32be", "1.2", false},
      {"str:8", "12345678", true},
      {"str:8", "v12345678", true},
      {"str:8", "123456789", false},
      {"str:8", "tab\there", false},
      {"str:8", "*", true},
      {"str:8", "", false},
      {"hex:4", "8d24aa17", true},
      {"hex:4", "8d24aa1", false},
      {"hex:4", "8D24AA17", false},
      {"hex:4", "8d*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " printing " + c.expected);
    EXPECT_EQ(layoutCanMatch(*layoutNamed(c.layout), c.expected), c.printable);
  }
}

// compareVersionText's order as a sign: -1, 0 or 1; 2 for none.
int orderOf(const char* a, const char* b) {
  const std::optional<int> order = compareVersionText(a, b);
  return order ? *order : 2;
}

TEST(ExpectedVersionTest, VersionTextOrdersByNumbersThenPreRelease) {
  const struct {
    const char* a;
    const char* b;
    int order;  // 2: none
  } cases[] = {
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},  // SemVer's chain of pre-releases
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"4.10", "4.2", 1},
      {"v5.1", "5.1.0", 0},
      {"V05.01", "5.1", 0},
      {"5.1-dev", "5.1", -1},
      {"5.1", "5.1.1", -1},
      {"5.1-dev-1702-g8d24aa1760-dirty", "5.1", -1},
      {"5.1-dev-1702-g8d24aa1760-dirty", "5.0.9", 1},
      {"5.1.0-dev", "5.1-dev", 0},
      {"2.0+build", "2.0", 0},
      {"2.0-rc1+build.7", "2.0-rc1", 0},
      {"1.2.3 (Jun 3)", "1.2.3", 0},  // another rest is left aside
      {"99999999999999999999", "100000000000000000000", -1},  // any length
      {"1.4.0.0", "1.4", 0},
      {"dev-build", "1.0", 2},
      {"1.0", "v", 2},
      {"", "1.0", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " against " + c.b);
    EXPECT_EQ(orderOf(c.a, c.b), c.order);
    if (c.order != 2) {
      EXPECT_EQ(orderOf(c.b, c.a), -c.order);
    }
  }
}

TEST(ExpectedVersionTest, ComparisonsHoldForEachLayout) {
  const VersionClass v1400 = versionOf("2301", std::string("\x00\x00\x01\x04", 4));
  const VersionClass v11000 = versionOf("0123", std::string("\x01\x0A\x00\x00", 4));
  const VersionClass v1399 = versionOf("3210", std::string("\x09\x09\x03\x01", 4));
  const VersionClass mcuboot = versionOf("mcuboot", std::string("\x01\x04\x02\x00\x07", 5));
  const VersionClass number = versionOf("u32be", std::string("\x00\x00\x00\x2A", 4));
  const VersionClass esp = versionOf("str:32", "v5.1-dev-1702-g8d24aa1760-dirty");
  const VersionClass text = versionOf("str:32", "dev-build");
  const VersionClass hash = versionOf("hex:4", "\x12\x34\x56\x78");
  const struct {
    const VersionClass& version;
    const char* expected;
    bool matches;
  } cases[] = {
      {v1400, ">=1.4", true},
      {v1400, ">1.4", false},
      {v1400, "=1.4", true},  // numbers compare whole, unlike a plain 1.4
      {v1400, "<=v1.4.0.0", true},
      {v1400, "<1.4.0.1", true},
      {v11000, ">=1.4", true},
      {v11000, "<2", true},
      {v1399, ">=1.4", false},
      {v1399, "<1.4", true},
      {v1399, "=1.3.9.9", true},
      {mcuboot, "=1.4.2", true},  // the build plays no part
      {mcuboot, ">1.4.2", false},
      {mcuboot, "=1.4.2+7", true},
      {mcuboot, "=1.4.2+8", false},
      {mcuboot, ">=1.4.2+8", false},
      {mcuboot, "<1.4.2+8", true},
      {mcuboot, ">=1.4.2+07", true},
      {mcuboot, ">1.4.1+99", true},  // a build counts only between equal numbers
      {number, ">=42", true},
      {number, ">42", false},
      {number, "<100", true},
      {esp, "<5.1", true},
      {esp, ">=5.1", false},
      {esp, ">=5.1-dev", true},
      {esp, "=5.1", false},
      {esp, ">5.0.99", true},
      {text, "<99", false},  // no leading number: no comparison holds
      {text, ">=0", false},
      {hash, ">=0", false},  // a hash has no order
      {hash, "<99999999", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version.versionText() + " against " + c.expected);
    EXPECT_EQ(versionMatches(c.version, c.expected), c.matches);
  }
  EXPECT_TRUE(numberlessUnderComparison(text, ">=1.4"));
  EXPECT_FALSE(numberlessUnderComparison(text, ">=1.4", TextComparison::kLiteral));
  EXPECT_FALSE(numberlessUnderComparison(text, "1.4"));
  EXPECT_FALSE(numberlessUnderComparison(esp, ">=5.2"));
  EXPECT_FALSE(numberlessUnderComparison(hash, ">=1"));
}

// A plain MAJOR.MINOR.REVISION asks an MCUboot version for those numbers,
// of any build; every other plain value keeps its meaning.
TEST(ExpectedVersionTest, McubootVersionWithoutBuildMatchesAnyBuild) {
  const VersionClass mcuboot = versionOf("mcuboot", std::string("\x01\x02\x03\x00\x04", 5));
  const VersionClass v1234 = versionOf("0123", std::string("\x01\x02\x03\x04", 4));
  EXPECT_TRUE(versionMatches(mcuboot, "1.2.3"));
  EXPECT_TRUE(versionMatches(mcuboot, "v01.2.3"));
  EXPECT_FALSE(versionMatches(mcuboot, "1.2.4"));
  EXPECT_FALSE(versionMatches(mcuboot, "1.2"));
  EXPECT_FALSE(versionMatches(mcuboot, "1.2.3+"));
  EXPECT_FALSE(versionMatches(v1234, "1.2.3"));
  EXPECT_TRUE(layoutCanMatch(*layoutNamed("mcuboot"), "1.2.3"));
  EXPECT_FALSE(layoutCanMatch(*layoutNamed("mcuboot"), "1.2.65536"));
  EXPECT_FALSE(layoutCanMatch(*layoutNamed("mcuboot"), "1.2"));
  EXPECT_FALSE(layoutCanMatch(*layoutNamed("mcuboot"), "1.2.3+"));
  EXPECT_FALSE(layoutCanMatch(*layoutNamed("0123"), "1.2.3"));
}

TEST(ExpectedVersionTest, ComparisonsFitLayoutsOfNumbersAndText) {
  const struct {
    const char* layout;
    const char* expected;
    bool fits;
  } cases[] = {
      {"2301", ">=1.4", true},
      {"2301", ">1.4.1", true},
      {"2301", "<=2", true},
      {"2301", "<2.0", true},
      {"2301", "=1.4.2", true},
      {"2301", ">=v1.4", true},
      {"2301", "<256", true},  // a number past a field's range still compares
      {"2301", ">=1.2.3.4", true},
      {"2301", ">=1.2.3.4.5", false},  // more numbers than the versions have
      {"2301", ">=1.4-rc1", false},
      {"2301", ">=1.4+7", false},
      {"2301", ">=", false},
      {"2301", ">=v", false},
      {"2301", ">=1.", false},
      {"2301", ">=1..4", false},
      {"2301", ">=1.4*", false},
      {"2301", "==1.4", false},
      {"2301", "=>1.4", false},
      {"2301", ">= 1.4", false},
      {"0123", "<2.0", true},
      {"3210", "=1.2.3.4", true},
      {"mcuboot", ">=1.4.2+8", true},
      {"mcuboot", "=1.4.2", true},
      {"mcuboot", ">=1.4.2.8", false},
      {"mcuboot", ">=1.4.2+b8", false},
      {"mcuboot", ">=1.4.2-rc1", false},
      {"u32le", ">=42", true},
      {"u32be", ">=1.4", false},
      {"str:8", ">=1.4", true},
      {"str:8", ">=5.1-dev.2+g8d24", true},
      {"str:8", ">=1.2.3.4.5.6", true},
      // A sign and no version that a comparison reads whole: literal text.
      {"str:8", ">=5.1-", true},
      {"str:8", ">=5.1+", true},
      {"str:8", ">=dev", true},
      {"str:8", "=rc1", true},
      {"str:8", "<none>", true},
      {"str:4", ">=5.1-dev!", false},
      {"2301", "=rc1", false},
      {"hex:4", ">=1.4", false},
      {"hex:4", "=12345678", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " comparing " + c.expected);
    EXPECT_EQ(layoutCanMatch(*layoutNamed(c.layout), c.expected), c.fits);
  }
}

// Text compares only where the run says so; a value that a comparison
// cannot read whole is literal text in every run.
TEST(ExpectedVersionTest, TextTakesASignLiterallyOutsideOrderedRuns) {
  const VersionClass release = versionOf("str:32", "5.1");
  const VersionClass tagged = versionOf("str:32", "=rc1");
  const VersionClass sign = versionOf("str:32", "<5.2");
  const VersionClass v1400 = versionOf("2301", std::string("\x00\x00\x01\x04", 4));
  const auto literal = TextComparison::kLiteral;
  EXPECT_TRUE(versionMatches(release, "<5.2"));
  EXPECT_FALSE(versionMatches(release, "<5.2", literal));
  EXPECT_TRUE(versionMatches(sign, "<5.2", literal));
  EXPECT_TRUE(versionMatches(tagged, "=rc1"));
  EXPECT_TRUE(versionMatches(tagged, "=rc1", literal));
  EXPECT_FALSE(versionMatches(release, "=rc1"));
  EXPECT_TRUE(versionMatches(v1400, ">=1.4", literal));  // numbers compare in every run
}

}  // namespace
