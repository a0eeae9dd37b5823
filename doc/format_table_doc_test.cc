// Every row of the format table is named wherever a user or the build
// looks for it: --help (its formats, --type's values, what standard input's
// first bytes tell), the manual (its description and the JSON kinds), the
// README, the Debian package's description and the fuzz targets. A row
// added to the table fails here until each of them follows.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/image_formats.h"
#include "app/options.h"
#include "testing/source_file.h"

namespace {

// `text` with each run of white space one space, as a wrapped paragraph
// reads.
std::string collapsed(const std::string& text) {
  std::string result;
  for (const char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!space) {
      result += c;
    } else if (!result.empty() && result.back() != ' ') {
      result += ' ';
    }
  }
  return result;
}

// `items` with `between` between them, and `last` before the last one:
// listed({a, b, c}, ", ", " or ") is "a, b or c".
std::string listed(const std::vector<std::string>& items, const std::string& between,
                   const std::string& last) {
  std::string list;
  for (size_t i = 0; i < items.size(); ++i) {
    list += i == 0 ? "" : i + 1 == items.size() ? last : between;
    list += items[i];
  }
  return list;
}

// A format's extensions, each as `quote` wraps it: "(.hex, .ihex)".
std::string extensionList(const ImageFormat& format, const std::string& quote) {
  std::vector<std::string> extensions;
  for (const std::string_view e : format.extensions) {
    if (!e.empty()) extensions.push_back(quote + std::string(e) + quote);
  }
  return "(" + listed(extensions, ", ", ", ") + ")";
}

bool hasExtensions(const ImageFormat& format) { return !format.extensions[0].empty(); }

// The man page's words, without its requests and escapes, one space
// between them: ".RI ( .hex \", \" .ihex )" reads "( .hex , .ihex )".
std::string manualWords(const std::string& roff) {
  std::string text;
  std::istringstream in(roff);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '.') {
      const size_t space = line.find(' ');
      line = space == std::string::npos ? "" : line.substr(space + 1);
    }
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') continue;
      if (line[i] == '\\' && i + 1 < line.size()) {
        // \- is a dash; \(xx and \fX are dropped whole, other escapes
        // (\&, \e) with their one character.
        if (line[i + 1] == '-') text += '-';
        ++i;
        if (line[i] == '(') i += 2;
        if (line[i] == 'f') i += 1;
        continue;
      }
      text += line[i];
    }
    text += ' ';
  }
  return collapsed(text);
}

// The section of the man page that starts with `heading` (".SH NAME").
std::string manualSection(const std::string& heading) {
  const std::string roff = sourceFile("doc/fwver.1");
  const size_t start = roff.find(heading + "\n");
  const size_t end = roff.find("\n.SH ", start + 1);
  return roff.substr(start, end - start);
}

TEST(FormatTableDocTest, HelpNamesEveryFormatAndKind) {
  const std::string help = collapsed(usageText());
  std::vector<std::string> kinds, told;
  for (const ImageFormat& format : imageFormats()) {
    kinds.push_back(format.kind);
    if (format.magic != nullptr) told.push_back(format.name);
    const std::string named = hasExtensions(format)
                                  ? std::string(format.name) + " " + extensionList(format, "")
                                  : std::string(format.name) + " by --type";
    EXPECT_NE(help.find(named), std::string::npos) << named;
  }
  EXPECT_NE(help.find("its name: " + listed(kinds, ", ", " or ")), std::string::npos);
  const std::string tell = "its first bytes tell an " + listed(told, ", ", " or ") + " image";
  EXPECT_NE(help.find(tell), std::string::npos) << tell;
}

TEST(FormatTableDocTest, ManualNamesEveryFormatAndKind) {
  const std::string description = manualWords(manualSection(".SH DESCRIPTION"));
  const std::string output = manualWords(manualSection(".SH OUTPUT"));
  std::vector<std::string> kinds;
  for (const ImageFormat& format : imageFormats()) {
    kinds.push_back(format.kind);
    EXPECT_NE(description.find(format.name), std::string::npos) << format.name;
    for (const std::string_view e : format.extensions) {
      if (e.empty()) continue;
      EXPECT_NE(description.find(" " + std::string(e) + " "), std::string::npos) << e;
    }
  }
  // Each format has its part of FILE FORMATS: ".SS Intel HEX files".
  const std::string formats = manualSection(".SH FILE FORMATS");
  for (const ImageFormat& format : imageFormats()) {
    std::string heading = ".SS ";
    for (const char c : std::string(format.name)) heading += c == '-' ? "\\-" : std::string(1, c);
    heading[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(heading[4])));
    EXPECT_NE(formats.find(heading + " files\n"), std::string::npos) << heading;
  }
  // ".BR \(dqsrec\(dq ," and so on, then "or .BR null ."
  const std::string json = "kind " + listed(kinds, " , ", " , ") + " or null .";
  EXPECT_NE(output.find(json), std::string::npos) << json;
}

TEST(FormatTableDocTest, ReadmeNamesEveryFormat) {
  const std::string readme = collapsed(sourceFile("README.md"));
  const std::string intro = readme.substr(0, readme.find("In `examples/`"));
  for (const ImageFormat& format : imageFormats()) {
    const std::string named = hasExtensions(format)
                                  ? std::string(format.name) + " " + extensionList(format, "`")
                                  : std::string(format.name);
    EXPECT_NE(intro.find(named), std::string::npos) << named;
  }
}

TEST(FormatTableDocTest, DebianDescriptionNamesEveryFormat) {
  const std::string cmake = sourceFile("cmake/packaging.cmake");
  const size_t start = cmake.find("set(CPACK_PACKAGE_DESCRIPTION\n");
  const std::string description = collapsed(cmake.substr(start, cmake.find(")\n", start) - start));
  for (const ImageFormat& format : imageFormats()) {
    EXPECT_NE(description.find(format.name), std::string::npos) << format.name;
    if (hasExtensions(format)) {
      const std::string first = "(" + std::string(format.extensions[0]);
      EXPECT_NE(description.find(first), std::string::npos) << first;
    }
  }
}

// Each format's fuzz target, "<kind>_image" with '_' for '-': its program,
// its corpus, and its replay in the regression test.
TEST(FormatTableDocTest, EveryFormatHasAFuzzTarget) {
  const std::string replays = sourceFile("fuzz/fuzz_regression_test.cc");
  for (const ImageFormat& format : imageFormats()) {
    std::string target = std::string(format.kind) + "_image";
    for (char& c : target) c = c == '-' ? '_' : c;
    const std::string dir = std::string(FWVER_SOURCE_DIR) + "/fuzz/";
    EXPECT_TRUE(std::filesystem::exists(dir + target + "_fuzzer.cc")) << target;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "corpus/" + target)) << target;
    EXPECT_NE(replays.find("replay(\"" + target + "\""), std::string::npos) << target;
  }
}

}  // namespace
