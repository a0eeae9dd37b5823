// The options that --help lists are the ones that the man page's OPTIONS
// section and the README's options table list, each spelled the same and
// with the same value, and each is an option that fwver takes.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "testing/source_file.h"

namespace {

// "-x", "--word" or "--word VALUE", as a document spells an option entry.
using OptionSet = std::set<std::string>;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> sourceLines(const std::string& relative) {
  return linesOf(sourceFile(relative));
}

// The comma-separated spellings of an entry's head ("-v, --verbose").
std::vector<std::string> spellingsOf(const std::string& head) {
  std::vector<std::string> spellings;
  for (size_t start = 0; start <= head.size();) {
    size_t comma = head.find(", ", start);
    if (comma == std::string::npos) comma = head.size();
    spellings.push_back(head.substr(start, comma - start));
    start = comma + 2;
  }
  return spellings;
}

// The entries of usageText()'s "Options:" block: the lines that start with
// a dash before the column of the descriptions.
OptionSet helpOptions() {
  OptionSet options;
  bool inBlock = false;
  for (const std::string& line : linesOf(usageText())) {
    if (line == "Options:") {
      inBlock = true;
    } else if (inBlock && line.empty()) {
      break;
    } else if (inBlock) {
      const size_t indent = line.find_first_not_of(' ');
      if (indent > 6 || line[indent] != '-') continue;  // a description
      for (const std::string& spelling :
           spellingsOf(line.substr(indent, line.find("  ", indent) - indent))) {
        options.insert(spelling);
      }
    }
  }
  return options;
}

// The arguments of a roff request line, quotes removed.
std::vector<std::string> requestArguments(const std::string& line) {
  std::vector<std::string> args;
  size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    i = line.find_first_not_of(' ', i);
    if (i == std::string::npos) break;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      args.push_back(line.substr(i + 1, close - i - 1));
      i = close == std::string::npos ? close : close + 1;
    } else {
      const size_t space = line.find(' ', i);
      args.push_back(line.substr(i, space - i));
      i = space;
    }
  }
  return args;
}

// A .TP tag of the man page as it reads: its font requests joined and its
// escapes resolved.
std::string manTagText(const std::string& line) {
  std::string text = line;
  if (line.compare(0, 1, ".") == 0) {
    const std::string request = line.substr(1, line.find(' ') - 1);
    const bool alternating = request.size() == 2;  // .BR, .BI, .IR, ...
    EXPECT_TRUE(request == "B" || request == "I" ||
                (alternating && std::string("BIR").find(request[0]) != std::string::npos &&
                 std::string("BIR").find(request[1]) != std::string::npos))
        << "an OPTIONS tag that is no font request: " << line;
    text.clear();
    for (const std::string& arg : requestArguments(line)) {
      text += (alternating || text.empty() ? "" : " ") + arg;
    }
  }
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char escape = text[++i];
    if (escape == 'f') {
      ++i;  // a font change: \fB, \fI, \fR, \fP
    } else if (escape == '-') {
      plain += '-';
    } else if (escape == '~' || escape == ' ') {
      plain += ' ';
    } else if (escape != '&' && escape != '%') {
      ADD_FAILURE() << "an escape the test does not know, \\" << escape << ": " << line;
    }
  }
  return plain;
}

// A spelling with its value's name in upper case, as --help writes it.
std::string withValueInUpperCase(std::string spelling) {
  for (size_t i = spelling.find(' '); i < spelling.size(); ++i) {
    spelling[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelling[i])));
  }
  return spelling;
}

// The .TP entries of the man page's OPTIONS section.
OptionSet manOptions() {
  const std::vector<std::string> lines = sourceLines("doc/fwver.1");
  OptionSet options;
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, 4, ".SH ") == 0) {
      inSection = lines[i] == ".SH OPTIONS";
    } else if (inSection && lines[i] == ".TP" && i + 1 < lines.size()) {
      for (const std::string& spelling : spellingsOf(manTagText(lines[++i]))) {
        options.insert(withValueInUpperCase(spelling));
      }
    }
  }
  return options;
}

// The code spans of the first column of the README's options table.
OptionSet readmeOptions() {
  const std::vector<std::string> lines = sourceLines("README.md");
  OptionSet options;
  bool inTable = false;
  for (const std::string& line : lines) {
    if (line == "| option | |") {
      inTable = true;
    } else if (inTable && line.compare(0, 1, "|") != 0) {
      break;
    } else if (inTable && line.compare(0, 4, "|---") != 0) {
      const std::string cell = line.substr(1, line.find('|', 1) - 1);
      for (size_t open = cell.find('`'); open != std::string::npos;) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        options.insert(cell.substr(open + 1, close - open - 1));
        open = cell.find('`', close + 1);
      }
    }
  }
  return options;
}

TEST(OptionsDoc, ManPageListsTheOptionsOfHelp) {
  const OptionSet help = helpOptions();
  ASSERT_TRUE(help.count("--help")) << "no option entries found in usageText()";
  EXPECT_EQ(manOptions(), help);
}

TEST(OptionsDoc, ReadmeListsTheOptionsOfHelp) {
  EXPECT_EQ(readmeOptions(), helpOptions());
}

// Each spelling of --help is an option, with a value exactly when --help
// names one.
TEST(OptionsDoc, HelpListsOnlyOptions) {
  for (const std::string& entry : helpOptions()) {
    const std::string spelling = entry.substr(0, entry.find(' '));
    const Options options = parseOptions({"fwver", spelling});
    EXPECT_TRUE(options.patterns.empty()) << spelling << " is no option";
    if (entry.find(' ') == std::string::npos) {
      EXPECT_EQ(options.usageError, "") << spelling;
    } else {
      EXPECT_EQ(options.usageError, "option '" + spelling + "' needs a value") << spelling;
    }
  }
}

}  // namespace
