// Expands a file name or wildcard pattern into the names it matches.
#ifndef FWVER_PLATFORM_DIRECTORY_SEARCH_H_
#define FWVER_PLATFORM_DIRECTORY_SEARCH_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Disk;

// One name that a pattern matched.
struct DirectoryMatch {
  std::string bareName;  // the entry's name, as the directory stores it
  std::string path;      // the pattern's directory part, then bareName
  // False for a plain name whose entry was not looked up: whoever opens it
  // looks it up when the open fails, and it matched nothing when the disk
  // finds no such entry then (unlookedMatchMissing).
  bool lookedUp = true;
};

// Whether `text` holds a wildcard, '*' or '?'.
bool hasWildcard(std::string_view text);

// Whether `name` matches `pattern`, where '*' stands for any run of
// characters and '?' for exactly one (a byte on POSIX systems, a UTF-8
// character on Windows), ignoring the case of ASCII letters.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Whether `a` sorts before `b`: by name with ASCII letters folded to upper
// case, ties broken by the raw bytes.
bool matchOrderLess(std::string_view a, std::string_view b);

// What searching one pattern gave.
struct PatternSearch {
  std::vector<DirectoryMatch> matches;
  bool failed = false;  // the directory exists but could not be (fully) listed
  std::string error;    // why, when failed
};

// The entries that `pattern` matches, in matchOrderLess order. Wildcards
// count only in the last component; the directory part is taken as it
// stands. A name without wildcards matches just the entry of that name.
// "." and ".." are never matched; a missing directory gives nothing. When
// the directory's listing fails midway, the names read before the failure
// are still matched.
PatternSearch findMatches(Disk& disk, const std::string& pattern);

// Calls fn(i) for each i below count, in any order, perhaps on several
// threads at once.
using ForEachIndex =
    std::function<void(size_t count, const std::function<void(size_t)>& fn)>;

// What findMatches gives for each of `patterns`, in their order, with each
// directory that their wildcards search listed once however many of them
// search it: a listing that fails fails every pattern of its directory
// alike. A name without wildcards is looked up on its own, as findMatches
// does; `forEach`, when given, makes those look-ups (a shell's list of
// thousands of names), which `disk` must then take on several threads.
std::vector<PatternSearch> findMatchesOfEach(Disk& disk, const std::vector<std::string>& patterns,
                                             const ForEachIndex& forEach = nullptr);

// Whether `pattern` needs no look-up: on a disk that finds names as given,
// a name without wildcards (not "." or "..") that `opensAnyway` says will
// be opened matches itself (matchAsGiven), which saves a call to the
// system. Otherwise it is searched.
bool takenAsGiven(const Disk& disk, const std::string& pattern,
                  const std::function<bool(std::string_view bareName)>& opensAnyway);

// The match of a name taken as given: itself, not looked up.
DirectoryMatch matchAsGiven(const std::string& name);

// For a match that was not looked up, whose open failed: whether `disk` has
// no entry of its name, so that its pattern matched nothing.
bool unlookedMatchMissing(Disk& disk, const DirectoryMatch& match);

#endif  // FWVER_PLATFORM_DIRECTORY_SEARCH_H_
