#include "version/expected_version.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// --expect's value without its leading v and its final '*'.
struct Pattern {
  std::string_view body;
  bool star = false;  // a final '*': any rest
};

Pattern patternOf(std::string_view expected) {
  Pattern pattern{expected};
  if (!pattern.body.empty() && (pattern.body[0] == 'v' || pattern.body[0] == 'V')) {
    pattern.body.remove_prefix(1);
  }
  if (!pattern.body.empty() && pattern.body.back() == '*') {
    pattern.body.remove_suffix(1);
    pattern.star = true;
  }
  return pattern;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits, or one other character.
struct Token {
  std::string_view text;
  bool number;
};

std::vector<Token> tokensOf(std::string_view text) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < text.size();) {
    size_t end = i + 1;
    if (isDigit(text[i])) {
      while (end < text.size() && isDigit(text[end])) ++end;
    }
    tokens.push_back({text.substr(i, end - i), isDigit(text[i])});
    i = end;
  }
  return tokens;
}

// A run of digits without its leading zeros ("0" stays).
std::string_view valueOf(std::string_view digits) {
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  return digits;
}

bool sameToken(const Token& a, const Token& b) {
  if (a.number != b.number) return false;
  return a.number ? valueOf(a.text) == valueOf(b.text) : a.text == b.text;
}

// One number of a layout's versions: its largest value and digits, and the
// sign that follows it (none after the last).
struct Field {
  uint64_t most;
  size_t digits;
  char sign;
};

std::vector<Field> fieldsOf(const VersionLayout& layout) {
  constexpr Field kByte{255, 3, '.'};
  constexpr Field kWord{4294967295u, 10, 0};
  switch (layout.kind) {
    case LayoutKind::kMcuboot: return {kByte, kByte, {65535, 5, '+'}, kWord};
    case LayoutKind::kU32le:
    case LayoutKind::kU32be: return {kWord};
    default: return {kByte, kByte, kByte, {255, 3, 0}};
  }
}

// Whether `tokens` are the numbers and signs of `fields`, or with `star`
// a start of them.
bool fitsFields(const std::vector<Token>& tokens, const std::vector<Field>& fields, bool star) {
  const size_t whole = 2 * fields.size() - 1;
  if (star ? tokens.size() > whole : tokens.size() != whole) return false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Field& field = fields[i / 2];
    if (i % 2 == 1) {
      if (tokens[i].number || tokens[i].text[0] != field.sign) return false;
      continue;
    }
    if (!tokens[i].number || tokens[i].text.size() > field.digits) return false;
    if (std::stoull(std::string(tokens[i].text)) > field.most) return false;
  }
  return true;
}

// Whether text that `layout` prints can be `pattern`.
bool textFits(const VersionLayout& layout, const Pattern& pattern) {
  const std::string_view body = pattern.body;
  if (layout.kind == LayoutKind::kHex) {
    const size_t digits = 2 * size_t{layout.size};
    if (pattern.star ? body.size() > digits : body.size() != digits) return false;
    return body.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  }
  if (body.size() > layout.size || (body.empty() && !pattern.star)) return false;
  for (char c : body) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Whether `tokens` are an MCUboot version's MAJOR.MINOR.REVISION alone,
// which a version of any build matches, as MCUboot compares versions.
bool anyBuild(const VersionLayout& layout, const std::vector<Token>& tokens) {
  return layout.kind == LayoutKind::kMcuboot && tokens.size() == 5;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// -1, 0 or 1 as `order` is below, at or above 0.
int signOf(int order) { return (order > 0) - (order < 0); }

// How two runs of digits order as numbers, of any length.
int compareNumbers(std::string_view a, std::string_view b) {
  a = valueOf(a);
  b = valueOf(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return signOf(a.compare(b));
}

// A version text as a comparison reads it: its leading dotted numbers
// after an optional v or V, a pre-release after '-' and build metadata
// after '+'; `rest` is what follows the numbers otherwise, left aside.
struct OrderedVersion {
  std::vector<std::string_view> numbers;
  std::optional<std::string_view> preRelease;
  std::optional<std::string_view> build;
  std::string_view rest;
};

// The leading run of digits of `text`, taken off it.
std::string_view takeDigits(std::string_view* text) {
  size_t end = 0;
  while (end < text->size() && isDigit((*text)[end])) ++end;
  const std::string_view digits = text->substr(0, end);
  text->remove_prefix(end);
  return digits;
}

// `text` as a comparison reads it; none without a leading number.
std::optional<OrderedVersion> orderedVersionOf(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  if (text.empty() || !isDigit(text[0])) return std::nullopt;
  OrderedVersion version;
  version.numbers.push_back(takeDigits(&text));
  while (text.size() > 1 && text[0] == '.' && isDigit(text[1])) {
    text.remove_prefix(1);
    version.numbers.push_back(takeDigits(&text));
  }
  if (!text.empty() && text[0] == '-') {
    const size_t plus = text.find('+');
    version.preRelease = text.substr(1, plus == std::string_view::npos ? plus : plus - 1);
    text.remove_prefix(plus == std::string_view::npos ? text.size() : plus);
  }
  if (!text.empty() && text[0] == '+') {
    version.build = text.substr(1);
    text = {};
  }
  version.rest = text;
  return version;
}

// How two pre-release identifiers order: numbers as numbers, below any
// other, which order as ASCII.
int compareIdentifiers(std::string_view a, std::string_view b) {
  const bool aNumber = allDigits(a);
  const bool bNumber = allDigits(b);
  if (aNumber && bNumber) return compareNumbers(a, b);
  if (aNumber != bNumber) return aNumber ? -1 : 1;
  return signOf(a.compare(b));
}

// How two pre-releases order: identifier by identifier between the dots,
// the shorter first when one is the start of the other.
int comparePreReleases(std::string_view a, std::string_view b) {
  for (;;) {
    const size_t aDot = a.find('.');
    const size_t bDot = b.find('.');
    if (const int order = compareIdentifiers(a.substr(0, aDot), b.substr(0, bDot))) return order;
    if (aDot == std::string_view::npos || bDot == std::string_view::npos) {
      return aDot == bDot ? 0 : (aDot == std::string_view::npos ? -1 : 1);
    }
    a.remove_prefix(aDot + 1);
    b.remove_prefix(bDot + 1);
  }
}

// How two read versions order: number by number (a missing one is 0),
// then a release after its pre-releases.
int compareOrdered(const OrderedVersion& a, const OrderedVersion& b) {
  const size_t count = std::max(a.numbers.size(), b.numbers.size());
  for (size_t i = 0; i < count; ++i) {
    const std::string_view x = i < a.numbers.size() ? a.numbers[i] : "0";
    const std::string_view y = i < b.numbers.size() ? b.numbers[i] : "0";
    if (const int order = compareNumbers(x, y)) return order;
  }
  if (a.preRelease.has_value() != b.preRelease.has_value()) return a.preRelease ? -1 : 1;
  return a.preRelease ? comparePreReleases(*a.preRelease, *b.preRelease) : 0;
}

// What a comparison asks of the order of the version against its value.
enum class Relation : uint8_t { kLess, kLessOrEqual, kEqual, kGreaterOrEqual, kGreater };

// --expect's value when it compares: ">=1.4" is kGreaterOrEqual and "1.4".
struct Comparison {
  Relation relation;
  std::string_view version;
};

// Whether a pre-release or build is dot-separated letters, digits and '-'.
bool identifiersFit(const std::optional<std::string_view>& part) {
  if (!part) return true;
  return !part->empty() &&
         part->find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ-.") == std::string_view::npos;
}

// --expect's value as a comparison: a sign and a version a comparison can
// read whole; anything else (as "=rc1") is a literal value or a pattern.
std::optional<Comparison> comparisonOf(std::string_view expected) {
  constexpr struct {
    std::string_view sign;
    Relation relation;
  } kSigns[] = {
      {">=", Relation::kGreaterOrEqual}, {"<=", Relation::kLessOrEqual},
      {">", Relation::kGreater},         {"<", Relation::kLess},
      {"=", Relation::kEqual},
  };
  for (const auto& sign : kSigns) {
    if (expected.substr(0, sign.sign.size()) != sign.sign) continue;
    const std::string_view version = expected.substr(sign.sign.size());
    const std::optional<OrderedVersion> ordered = orderedVersionOf(version);
    if (!ordered || !ordered->rest.empty() || !identifiersFit(ordered->preRelease) ||
        !identifiersFit(ordered->build)) {
      return std::nullopt;
    }
    return Comparison{sign.relation, version};
  }
  return std::nullopt;
}

bool holds(Relation relation, int order) {
  switch (relation) {
    case Relation::kLess: return order < 0;
    case Relation::kLessOrEqual: return order <= 0;
    case Relation::kEqual: return order == 0;
    case Relation::kGreaterOrEqual: return order >= 0;
    case Relation::kGreater: return order > 0;
  }
  return false;
}

// Whether a comparison with `text` can hold for a version of `layout`:
// none for hex; for a string any version; for numbers, no more of them
// than the layout's versions have, with a +BUILD only for mcuboot.
bool comparisonFits(const VersionLayout& layout, std::string_view text) {
  const std::optional<OrderedVersion> version = orderedVersionOf(text);
  if (!version || layout.kind == LayoutKind::kHex) return false;
  if (layout.kind == LayoutKind::kString) return true;
  const bool mcuboot = layout.kind == LayoutKind::kMcuboot;
  const size_t most = mcuboot ? 3 : layoutNumbers(layout);
  const bool buildFits = !version->build || (mcuboot && allDigits(*version->build));
  return version->numbers.size() <= most && !version->preRelease && buildFits;
}

// Whether `version` passes `comparison`. An MCUboot build counts only when
// the comparison's value writes one; a hex version never passes.
bool comparisonHolds(const VersionClass& version, const Comparison& comparison) {
  if (version.layout.kind == LayoutKind::kHex) return false;
  const std::optional<OrderedVersion> wanted = orderedVersionOf(comparison.version);
  const std::string text = version.versionText();  // which `found` views
  const std::optional<OrderedVersion> found = orderedVersionOf(text);
  if (!wanted || !found) return false;
  int order = compareOrdered(*found, *wanted);
  if (order == 0 && version.layout.kind == LayoutKind::kMcuboot && wanted->build &&
      allDigits(*wanted->build)) {
    order = compareNumbers(found->build.value_or("0"), *wanted->build);
  }
  return holds(comparison.relation, order);
}

// `expected` as a comparison for a version of `layout`: a layout of text
// compares only where `text` says so, and takes the value literally
// otherwise, as it always has.
std::optional<Comparison> comparisonFor(const VersionLayout& layout, std::string_view expected,
                                        TextComparison text) {
  if (layout.kind == LayoutKind::kString && text == TextComparison::kLiteral) {
    return std::nullopt;
  }
  return comparisonOf(expected);
}

}  // namespace

std::optional<int> compareVersionText(std::string_view a, std::string_view b) {
  const std::optional<OrderedVersion> x = orderedVersionOf(a);
  const std::optional<OrderedVersion> y = orderedVersionOf(b);
  if (!x || !y) return std::nullopt;
  return compareOrdered(*x, *y);
}

bool isComparison(std::string_view expected) { return comparisonOf(expected).has_value(); }

bool numberlessUnderComparison(const VersionClass& version, std::string_view expected,
                               TextComparison text) {
  return comparisonFor(version.layout, expected, text) &&
         version.layout.kind == LayoutKind::kString && !orderedVersionOf(version.text);
}

std::string comparisonFormText(const VersionLayout& layout) {
  switch (layout.kind) {
    case LayoutKind::kMcuboot: return "up to three numbers with dots and +BUILD, as >=1.4.2+7";
    case LayoutKind::kU32le:
    case LayoutKind::kU32be: return "one number, as >=42";
    case LayoutKind::kString: return "numbers with dots, -PRERELEASE and +BUILD, as >=5.1";
    case LayoutKind::kHex: return "";
    default: return "up to four numbers with dots, as >=1.4";
  }
}

bool layoutCanMatch(const VersionLayout& layout, std::string_view expected,
                    TextComparison text) {
  if (const std::optional<Comparison> comparison = comparisonFor(layout, expected, text)) {
    return comparisonFits(layout, comparison->version);
  }
  const Pattern pattern = patternOf(expected);
  if (layoutNumbers(layout) == 0) return textFits(layout, pattern);
  const std::vector<Token> tokens = tokensOf(pattern.body);
  return fitsFields(tokens, fieldsOf(layout), pattern.star || anyBuild(layout, tokens));
}

bool versionMatches(const VersionClass& version, std::string_view expected,
                    TextComparison strings) {
  if (const std::optional<Comparison> comparison =
          comparisonFor(version.layout, expected, strings)) {
    return comparisonHolds(version, *comparison);
  }
  const Pattern pattern = patternOf(expected);
  const std::string text = version.versionText();
  if (layoutNumbers(version.layout) == 0) {
    std::string_view found = text;
    if (!found.empty() && (found[0] == 'v' || found[0] == 'V')) found.remove_prefix(1);
    return pattern.star ? found.substr(0, pattern.body.size()) == pattern.body
                        : found == pattern.body;
  }
  const std::vector<Token> wanted = tokensOf(pattern.body);
  const std::vector<Token> found = tokensOf(text);
  const bool start = pattern.star || anyBuild(version.layout, wanted);
  if (start ? wanted.size() > found.size() : wanted.size() != found.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!sameToken(wanted[i], found[i])) return false;
  }
  return true;
}
