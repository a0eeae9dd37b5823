// The version that --expect asks every match for, as a release pipeline
// writes it: "1.2.3.4", a tag such as "v1.2.3+4", the start of one
// ("v1.2.*"), or a comparison (">=1.4", "<2.0", "=1.4.2").
#ifndef FWVER_VERSION_EXPECTED_VERSION_H_
#define FWVER_VERSION_EXPECTED_VERSION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "version/version_class.h"
#include "version/version_layout.h"

// How --expect takes a comparison for a version of text: in a run of
// named locations or found headers it orders the text; elsewhere the value
// is the literal text (or pattern) that it has always been. Versions of
// numbers compare in every run.
enum class TextComparison : uint8_t { kLiteral, kOrdered };

// Whether a version that `layout` reads can match `expected`: a leading v
// or V left aside, the numbers and signs of the layout's versions in their
// order, each number within its field's range, or text that the layout can
// print; a final '*' asks for a start of them only, and an MCUboot
// MAJOR.MINOR.REVISION alone for any build. A comparison (>=, >, <=, < or
// = and a version) fits a layout of numbers whose versions have at least
// its numbers (mcuboot: three, and a +BUILD), a layout of text, no hex:N.
bool layoutCanMatch(const VersionLayout& layout, std::string_view expected,
                    TextComparison text = TextComparison::kOrdered);

// Whether `version` matches `expected`. A leading v or V is ignored on both
// sides and a final '*' matches any rest; a version of numbers compares
// number by number (01.2 is 1.2, and 1.2* is not 1.20), one of text
// exactly. A comparison holds as compareVersionText orders the version
// against its value; an MCUboot build counts only when the value writes
// one, and a hex version never holds one.
bool versionMatches(const VersionClass& version, std::string_view expected,
                    TextComparison text = TextComparison::kOrdered);

// How version text `a` orders against `b`: by their leading dotted numbers
// after an optional v or V, a missing number as 0, then a release after its
// pre-releases ("-dev" after the numbers, ordered as SemVer orders them);
// build metadata after '+', and any other rest, left aside. Below 0, 0 or
// above 0; none when either has no leading number.
std::optional<int> compareVersionText(std::string_view a, std::string_view b);

// Whether `expected` is a comparison: >=, >, <=, < or = and a version
// that a comparison reads whole (numbers, -PRERELEASE, +BUILD); any other
// value, as "=rc1", is literal.
bool isComparison(std::string_view expected);

// Whether `version` fails the comparison `expected` for being a string
// without leading numbers, which -v tells.
bool numberlessUnderComparison(const VersionClass& version, std::string_view expected,
                               TextComparison text = TextComparison::kOrdered);

// What a comparison's version may be for `layout`, as a refusal of
// --expect says it ("up to four numbers with dots, as >=1.4"); empty for
// hex:N, whose versions do not compare.
std::string comparisonFormText(const VersionLayout& layout);

#endif  // FWVER_VERSION_EXPECTED_VERSION_H_
