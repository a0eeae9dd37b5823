#include "platform/directory_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_disk.h"

namespace {

TEST(WildcardMatchTest, StarAndQuestionMarkIgnoringCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.srec", "a.srec", true},    {"*.srec", "B.SREC", true},
      {"*.srec", ".srec", true},     {"*.srec", "a.srec2", false},
      {"*.srec", "a.srec.bak", false}, {"a?c", "abc", true},
      {"a?c", "ac", false},          {"*", "", true},
      {"*a*b*", "xxaybzb", true},    {"*a*b", "xxaybzc", false},
      {"a**", "a", true},            {"?", "\xE9", true},
      {"\xC9", "\xE9", false},       {"plain", "PLAIN", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches)
        << c.pattern << " ~ " << c.name;
  }
}

TEST(MatchOrderTest, FoldsCaseThenBreaksTiesByBytes) {
  std::vector<std::string> names = {"b", "B", "a_", "A", "aB", "ab", "_"};
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) {
              return matchOrderLess(x, y);
            });
  EXPECT_EQ(names, (std::vector<std::string>{"A", "aB", "ab", "a_", "B", "b", "_"}));
}

// The paths that `pattern` gives on a disk with a fixed set of entries.
std::vector<std::string> paths(const std::string& pattern) {
  MemoryDisk disk;
  for (const char* file : {"b.srec", "A.SREC", "c.sbin", "notes.txt",
                           "sub/x.srec", "sub/y.sbin"}) {
    disk.addFile(file, "");
  }
  disk.addDirectory("dir.srec");
  std::vector<std::string> result;
  for (const DirectoryMatch& match : findMatches(disk, pattern).matches) {
    result.push_back(match.path);
  }
  return result;
}

TEST(FindMatchesTest, ExpandsTheLastComponentInAStableOrder) {
  using Paths = std::vector<std::string>;
  EXPECT_EQ(paths("*.srec"), (Paths{"A.SREC", "b.srec", "dir.srec"}));
  EXPECT_EQ(paths("*"), (Paths{"A.SREC", "b.srec", "c.sbin", "dir.srec",
                               "notes.txt", "sub"}));
  EXPECT_EQ(paths("sub/*"), (Paths{"sub/x.srec", "sub/y.sbin"}));
  EXPECT_EQ(paths("?.s*"), (Paths{"A.SREC", "b.srec", "c.sbin"}));
}

TEST(FindMatchesTest, APlainNameMatchesItsOwnEntryExactly) {
  using Paths = std::vector<std::string>;
  EXPECT_EQ(paths("b.srec"), (Paths{"b.srec"}));
  EXPECT_EQ(paths("B.srec"), Paths{});
  EXPECT_EQ(paths("sub/x.srec"), (Paths{"sub/x.srec"}));
  EXPECT_EQ(paths("dir.srec"), (Paths{"dir.srec"}));
}

TEST(FindMatchesTest, YieldsNothingForMissingPlacesAndDotEntries) {
  using Paths = std::vector<std::string>;
  EXPECT_EQ(paths("missing/*"), Paths{});
  EXPECT_EQ(paths("missing.srec"), Paths{});
  EXPECT_EQ(paths("notes.txt/*"), Paths{});
  EXPECT_EQ(paths("sub/"), Paths{});
  EXPECT_EQ(paths("."), Paths{});
  EXPECT_EQ(paths("sub/.."), Paths{});
  EXPECT_EQ(paths("s*/x.srec"), Paths{});  // the directory part is literal
}

TEST(FindMatchesTest, KeepsTheBareNameApartFromThePath) {
  MemoryDisk disk;
  disk.addFile("sub/a.srec", "");
  const std::vector<DirectoryMatch> matches = findMatches(disk, "sub/*.srec").matches;
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].bareName, "a.srec");
  EXPECT_EQ(matches[0].path, "sub/a.srec");
}

TEST(FindMatchesTest, KeepsWhatAFailedListingReadAndSaysWhy) {
  MemoryDisk disk;
  for (const char* file : {"a.srec", "b.srec", "c.srec", "sub/x.srec"}) {
    disk.addFile(file, "");
  }
  disk.failListing("", 3, "input/output error");
  disk.failListing("sub/", 0, "permission denied");
  const PatternSearch midway = findMatches(disk, "*.srec");
  EXPECT_TRUE(midway.failed);
  EXPECT_EQ(midway.error, "input/output error");
  ASSERT_EQ(midway.matches.size(), 2u);  // listed backwards: sub, c, b
  EXPECT_EQ(midway.matches[0].path, "b.srec");
  EXPECT_EQ(midway.matches[1].path, "c.srec");

  const PatternSearch unlistable = findMatches(disk, "sub/*");
  EXPECT_TRUE(unlistable.failed);
  EXPECT_EQ(unlistable.error, "permission denied");
  EXPECT_TRUE(unlistable.matches.empty());

  // A plain name needs no listing; a missing directory is no failure.
  EXPECT_FALSE(findMatches(disk, "sub/x.srec").failed);
  EXPECT_EQ(findMatches(disk, "sub/x.srec").matches.size(), 1u);
  EXPECT_FALSE(findMatches(disk, "missing/*").failed);
}

}  // namespace
