#include "platform/directory_search.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/disk.h"
#include "platform/path.h"

namespace {

// ASCII letters in upper case: the folding of Windows file systems, so that
// matches come in the order of a Windows directory listing.
unsigned char foldCase(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

bool isDotEntry(std::string_view name) { return name == "." || name == ".."; }

// The bytes of the one character that '?' stands for at name[n]: a whole
// UTF-8 sequence where wildcards stand for characters, else one byte.
size_t characterAt(std::string_view name, size_t n) {
  if (!kWildcardStandsForCharacter) return 1;
  const unsigned char lead = static_cast<unsigned char>(name[n]);
  const size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (size_t i = 1; i < size; ++i) {
    if (n + i >= name.size() || (static_cast<unsigned char>(name[n + i]) & 0xC0) != 0x80) return 1;
  }
  return size;
}

}  // namespace

bool hasWildcard(std::string_view text) {
  // One pass over the characters: a shell's thousands of names pass here.
  for (const char c : text) {
    if (c == '*' || c == '?') return true;
  }
  return false;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // A '*' and a plain tail, as the built-in patterns are: the name's end.
  if (!pattern.empty() && pattern[0] == '*' && !hasWildcard(pattern.substr(1))) {
    const std::string_view tail = pattern.substr(1);
    return name.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), name.end() - tail.size(),
                      [](char a, char b) { return foldCase(a) == foldCase(b); });
  }
  // Greedy matching with one back-track point: the last '*' seen. Linear in
  // practice and never worse than |pattern| * |name|.
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += characterAt(name, n);
    } else if (p < pattern.size() && foldCase(pattern[p]) == foldCase(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool matchOrderLess(std::string_view a, std::string_view b) {
  const auto folded = [](char x, char y) { return foldCase(x) < foldCase(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                   folded)) {
    return true;
  }
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                   folded)) {
    return false;
  }
  const auto raw = [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      raw);
}

namespace {

// A pattern split into its directory part and its last component.
struct PatternParts {
  std::string directory;
  std::string last;
};

// The last component of `pattern`.
std::string_view lastPartOf(const std::string& pattern) {
  return std::string_view(pattern).substr(directoryPartLength(pattern));
}

PatternParts partsOf(const std::string& pattern) {
  const size_t split = directoryPartLength(pattern);
  return {pattern.substr(0, split), pattern.substr(split)};
}

// The search of `parts`, whose last component holds a wildcard, in the
// listing of its directory. The listing is left as it is for the other
// patterns of the directory.
PatternSearch searchListing(const PatternParts& parts, const DirectoryListing& listing) {
  PatternSearch search;
  if (listing.status == DirectoryListing::Status::kFailed) {
    search.failed = true;
    search.error = listing.error;
  }
  // Sorted by the names folded once, not at every comparison: the order of
  // matchOrderLess, whose byte comparisons are those of std::string.
  struct Keyed {
    std::string folded;
    const std::string* name;
  };
  std::vector<Keyed> names;
  for (const std::string& name : listing.names) {
    if (!wildcardMatch(parts.last, name)) continue;
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(foldCase(c));
    names.push_back({std::move(folded), &name});
  }
  std::sort(names.begin(), names.end(), [](const Keyed& a, const Keyed& b) {
    const int order = a.folded.compare(b.folded);
    return order != 0 ? order < 0 : *a.name < *b.name;
  });
  search.matches.reserve(names.size());
  for (const Keyed& keyed : names) {
    search.matches.push_back({*keyed.name, parts.directory + *keyed.name});
  }
  return search;
}

// The search of `parts`, a plain name: its own entry, when there is one.
PatternSearch searchEntry(Disk& disk, const PatternParts& parts) {
  PatternSearch search;
  if (parts.last.empty() || isDotEntry(parts.last)) return search;
  if (std::optional<std::string> stored = disk.findEntry(parts.directory, parts.last)) {
    search.matches.push_back({*stored, parts.directory + *stored});
  }
  return search;
}

}  // namespace

PatternSearch findMatches(Disk& disk, const std::string& pattern) {
  const PatternParts parts = partsOf(pattern);
  if (!hasWildcard(parts.last)) return searchEntry(disk, parts);
  return searchListing(parts, disk.listDirectory(parts.directory));
}

bool takenAsGiven(const Disk& disk, const std::string& pattern,
                  const std::function<bool(std::string_view bareName)>& opensAnyway) {
  if (!disk.findsNamesAsGiven()) return false;
  const std::string_view last = lastPartOf(pattern);
  return !last.empty() && !isDotEntry(last) && !hasWildcard(last) && opensAnyway(last);
}

DirectoryMatch matchAsGiven(const std::string& name) {
  return {std::string(lastPartOf(name)), name, false};
}

std::vector<PatternSearch> findMatchesOfEach(Disk& disk, const std::vector<std::string>& patterns,
                                             const ForEachIndex& forEach) {
  std::vector<PatternSearch> searches(patterns.size());
  // How many patterns still search each directory: its listing is dropped
  // after the last of them.
  std::map<std::string, size_t> searchesLeft;
  std::vector<size_t> plain;
  std::vector<std::pair<size_t, PatternParts>> wild;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (hasWildcard(lastPartOf(patterns[i]))) {
      wild.emplace_back(i, partsOf(patterns[i]));
      ++searchesLeft[wild.back().second.directory];
    } else {
      plain.push_back(i);
    }
  }
  // Split here, not above: a shell's thousands of names keep no parts.
  const auto lookUp = [&](size_t k) {
    searches[plain[k]] = searchEntry(disk, partsOf(patterns[plain[k]]));
  };
  if (forEach) {
    forEach(plain.size(), lookUp);
  } else {
    for (size_t k = 0; k < plain.size(); ++k) lookUp(k);
  }
  std::map<std::string, DirectoryListing> listings;
  for (const auto& [i, part] : wild) {
    auto listing = listings.find(part.directory);
    if (listing == listings.end()) {
      listing = listings.emplace(part.directory, disk.listDirectory(part.directory)).first;
    }
    searches[i] = searchListing(part, listing->second);
    if (--searchesLeft[part.directory] == 0) listings.erase(listing);
  }
  return searches;
}

bool unlookedMatchMissing(Disk& disk, const DirectoryMatch& match) {
  const std::string directory = match.path.substr(0, match.path.size() - match.bareName.size());
  return !disk.findEntry(directory, match.bareName);
}
