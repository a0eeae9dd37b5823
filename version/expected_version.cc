#include "version/expected_version.h"

#include <cstdint>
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

}  // namespace

bool layoutCanMatch(const VersionLayout& layout, std::string_view expected) {
  const Pattern pattern = patternOf(expected);
  if (layoutNumbers(layout) == 0) return textFits(layout, pattern);
  return fitsFields(tokensOf(pattern.body), fieldsOf(layout), pattern.star);
}

bool versionMatches(const VersionClass& version, std::string_view expected) {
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
  if (pattern.star ? wanted.size() > found.size() : wanted.size() != found.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!sameToken(wanted[i], found[i])) return false;
  }
  return true;
}
