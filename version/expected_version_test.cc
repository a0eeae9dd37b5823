#include "version/expected_version.h"

#include <gtest/gtest.h>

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

}  // namespace
