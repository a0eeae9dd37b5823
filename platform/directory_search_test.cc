#include "platform/directory_search.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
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
      {"*.srec", "srec", false},     {"*\xC9", "a\xE9", false},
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

// A disk that counts the listings and the look-ups asked of another one.
class CountingDisk : public Disk {
 public:
  explicit CountingDisk(Disk& disk) : disk_(disk) {}

  std::map<std::string, int> listings;  // by directory
  int lookUps = 0;

  using Disk::openForRead;
  std::unique_ptr<File> openForRead(const std::string& name, std::string* error) override {
    return disk_.openForRead(name, error);
  }
  DirectoryListing listDirectory(const std::string& directory) override {
    ++listings[directory];
    return disk_.listDirectory(directory);
  }
  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override {
    ++lookUps;
    return disk_.findEntry(directory, name);
  }

 private:
  Disk& disk_;
};

// The same disk, finding names as they are given, as a POSIX disk does.
class AsGivenDisk : public CountingDisk {
 public:
  using CountingDisk::CountingDisk;
  bool findsNamesAsGiven() const override { return true; }
};

// A search as one line of text, to compare searches whole.
std::string describe(const PatternSearch& search) {
  std::string text = search.failed ? "failed (" + search.error + "):" : "ok:";
  for (const DirectoryMatch& match : search.matches) {
    text += " " + match.bareName + "=" + match.path;
  }
  return text;
}

// Searching patterns together gives what searching them one by one gives,
// and lists each directory once, failed listings included; plain names are
// looked up, never listed.
TEST(FindMatchesOfEachTest, ListsEachDirectoryOnceForTheSameResults) {
  MemoryDisk disk;
  for (const char* file : {"a.srec", "b.srec", "c.sbin", "d.sbin", "sub/x.srec",
                           "sub/y.sbin", "bad/p.srec", "bad/q.srec", "bad/r.sbin"}) {
    disk.addFile(file, "");
  }
  disk.failListing("bad/", 2, "input/output error");
  using Listings = std::map<std::string, int>;
  const struct {
    std::vector<std::string> patterns;
    Listings listings;
    int lookUps;
  } cases[] = {
      {{"*.srec", "*.sbin"}, {{"", 1}}, 0},
      {{"*.srec", "sub/*", "*.sbin", "sub/*.srec", "*"}, {{"", 1}, {"sub/", 1}}, 0},
      {{"bad/*.srec", "bad/*.sbin", "bad/*"}, {{"bad/", 1}}, 0},
      {{"a.srec", "sub/x.srec", "A.srec", "missing.srec", "sub/", "."}, {}, 4},
      {{"*.srec", "a.srec", "*.srec", "bad/p.srec"}, {{"", 1}}, 2},
      {{"missing/*", "missing/*.srec", "a.srec/*"}, {{"missing/", 1}, {"a.srec/", 1}}, 0},
      {{}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.patterns));
    CountingDisk counting(disk);
    const std::vector<PatternSearch> together = findMatchesOfEach(counting, c.patterns);
    EXPECT_EQ(counting.listings, c.listings);
    EXPECT_EQ(counting.lookUps, c.lookUps);
    ASSERT_EQ(together.size(), c.patterns.size());
    for (size_t i = 0; i < c.patterns.size(); ++i) {
      EXPECT_EQ(describe(together[i]), describe(findMatches(disk, c.patterns[i])))
          << c.patterns[i];
    }
  }
}

// A listing that failed fails every pattern of its directory with its
// error, each keeping its share of the names read before the failure.
TEST(FindMatchesOfEachTest, AFailedListingFailsEveryPatternOfItsDirectory) {
  MemoryDisk disk;
  for (const char* file : {"a.srec", "b.sbin", "c.srec", "d.sbin", "e.srec"}) {
    disk.addFile(file, "");
  }
  disk.failListing("", 3, "input/output error");  // listed backwards: e, d, c
  const std::vector<PatternSearch> searches =
      findMatchesOfEach(disk, {"*.srec", "*.sbin", "a.srec", "*.hex"});
  ASSERT_EQ(searches.size(), 4u);
  EXPECT_EQ(describe(searches[0]), "failed (input/output error): c.srec=c.srec e.srec=e.srec");
  EXPECT_EQ(describe(searches[1]), "failed (input/output error): d.sbin=d.sbin");
  EXPECT_EQ(describe(searches[2]), "ok: a.srec=a.srec");  // looked up, not listed
  EXPECT_EQ(describe(searches[3]), "failed (input/output error):");
}

// On a disk that finds names as given, a plain name that will be opened
// anyway is taken as given: it matches itself, and only once its open
// fails is its entry looked for. Others, and every name on another disk,
// are searched.
TEST(MatchAsGivenTest, TakesANameThatIsOpenedAnywayWithoutALookUp) {
  MemoryDisk disk;
  disk.addFile("a.srec", "");
  disk.addFile("sub/x.srec", "");
  disk.addFile("notes.txt", "");
  const auto opened = [](std::string_view name) {
    return name.size() > 5 && name.substr(name.size() - 5) == ".srec";
  };
  const std::vector<std::string> patterns = {"a.srec", "sub/x.srec", "missing.srec", "notes.txt",
                                             "gone.txt", "sub/", ".", "*.srec"};
  for (const bool asGiven : {true, false}) {
    SCOPED_TRACE(asGiven ? "as given" : "as stored");
    AsGivenDisk asGivenDisk(disk);
    CountingDisk storedDisk(disk);
    CountingDisk& counting = asGiven ? asGivenDisk : storedDisk;
    for (size_t i = 0; i < patterns.size(); ++i) {
      const bool unlooked = asGiven && i < 3;
      ASSERT_EQ(takenAsGiven(counting, patterns[i], opened), unlooked) << patterns[i];
      if (!unlooked) continue;
      const DirectoryMatch match = matchAsGiven(patterns[i]);
      EXPECT_FALSE(match.lookedUp);
      EXPECT_EQ(match.path, patterns[i]);
      EXPECT_EQ(match.bareName, i == 1 ? "x.srec" : patterns[i]);
      EXPECT_EQ(unlookedMatchMissing(disk, match), findMatches(disk, patterns[i]).matches.empty())
          << patterns[i];
    }
    EXPECT_EQ(counting.lookUps, 0);
  }
}

}  // namespace
