// The text-mode rules as a table of files and the lines they hold, for the
// tests of every reader of text.
#ifndef FWVER_TESTING_TEXT_MODE_CASES_H_
#define FWVER_TESTING_TEXT_MODE_CASES_H_

#include <random>
#include <string>
#include <vector>

// One file and the heads of its lines, each cut to kTextModeKeep characters.
struct TextModeCase {
  const char* what;
  std::string content;
  std::vector<std::string> lines;
};

// The characters of a line that the table's readings keep.
constexpr size_t kTextModeKeep = 8;

// Line feeds, carriage returns, 0x1A, empty and long lines.
std::vector<TextModeCase> textModeCases();

// A random text of up to 400 characters for round `round` of a randomized
// test: short lines or long ones in turn, and a 0x1A in every fifth.
std::string randomText(std::mt19937& random, int round);

#endif  // FWVER_TESTING_TEXT_MODE_CASES_H_
