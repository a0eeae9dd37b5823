// Runs the examples of README.md and doc/fwver.1 and compares the output
// that they show, so that the documents cannot drift from the tool.
//
// An example is a code block (README: indented by four spaces; man page:
// between .EX and .EE) whose first line starts with "$ ". Each "$ " line is
// a command, and the lines up to the next command are what it shows:
// standard output and standard error together, compared up to trailing
// line ends. A block runs in one shell, in a scratch copy of examples/,
// with the fwver under test (FWVER_EXE) first on PATH: the way the README
// says its examples run, in examples/ with fwver on PATH.
//
// A README code block without a prompt is a build or install command:
// each of its lines must be a line of .ci/run, which runs it, except the
// line that installs the prerequisites, whose packages .ci/run must
// install (it installs more, on lines of its own).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/scratch_dir.h"
#include "testing/source_file.h"

namespace {

namespace fs = std::filesystem;

// A code block of a document, line by line, without its indentation.
struct CodeBlock {
  std::string document;
  int line;  // of its first line in the document, from 1
  std::vector<std::string> lines;
};

// One command of an example and the output that the document shows.
struct Step {
  std::string command;
  std::string output;
};

// An example: the commands of one code block, run in one shell.
struct Example {
  std::string document;
  int line;
  std::vector<Step> steps;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.document << ":" << e.line; }

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool isBlank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// The indented code blocks of a Markdown text, trailing blank lines dropped.
std::vector<CodeBlock> markdownBlocks(const std::string& document) {
  const std::vector<std::string> lines = splitLines(sourceFile(document));
  std::vector<CodeBlock> blocks;
  bool inBlock = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool indented = lines[i].compare(0, 4, "    ") == 0 && !isBlank(lines[i]);
    if (inBlock && (indented || isBlank(lines[i]))) {
      blocks.back().lines.push_back(indented ? lines[i].substr(4) : "");
    } else {
      inBlock = indented && (i == 0 || isBlank(lines[i - 1]));
      if (inBlock) blocks.push_back({document, int(i + 1), {lines[i].substr(4)}});
    }
  }
  for (CodeBlock& block : blocks) {
    while (isBlank(block.lines.back())) block.lines.pop_back();
  }
  return blocks;
}

// A line of roff text as it reads: the escapes that the man page uses.
std::string unescapeRoff(const std::string& line) {
  static const std::pair<const char*, const char*> kEscapes[] = {
      {"\\-", "-"}, {"\\e", "\\"}, {"\\&", ""}, {"\\(aq", "'"},
      {"\\(dq", "\""}, {"\\(ti", "~"}, {"\\(ha", "^"}, {"\\(rs", "\\"}};
  std::string text;
  for (size_t i = 0; i < line.size();) {
    bool replaced = false;
    for (const auto& [escape, plain] : kEscapes) {
      if (line.compare(i, std::strlen(escape), escape) == 0) {
        text += plain;
        i += std::strlen(escape);
        replaced = true;
        break;
      }
    }
    if (!replaced) text += line[i++];
  }
  return text;
}

// The .EX/.EE blocks of a man page, as they read.
std::vector<CodeBlock> manBlocks(const std::string& document) {
  const std::vector<std::string> lines = splitLines(sourceFile(document));
  std::vector<CodeBlock> blocks;
  bool inBlock = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == ".EX") {
      blocks.push_back({document, int(i + 2), {}});
      inBlock = true;
    } else if (lines[i] == ".EE") {
      inBlock = false;
    } else if (inBlock && lines[i].compare(0, 1, ".") != 0) {
      blocks.back().lines.push_back(unescapeRoff(lines[i]));
    }
  }
  return blocks;
}

bool isExample(const CodeBlock& block) {
  return !block.lines.empty() && block.lines.front().compare(0, 2, "$ ") == 0;
}

Example exampleOf(const CodeBlock& block) {
  Example example{block.document, block.line, {}};
  for (const std::string& line : block.lines) {
    if (line.compare(0, 2, "$ ") == 0) {
      example.steps.push_back({line.substr(2), ""});
    } else {
      example.steps.back().output += line + "\n";
    }
  }
  return example;
}

std::vector<Example> allExamples() {
  std::vector<CodeBlock> blocks = markdownBlocks("README.md");
  for (const CodeBlock& block : manBlocks("doc/fwver.1")) blocks.push_back(block);
  std::vector<Example> examples;
  for (const CodeBlock& block : blocks) {
    if (isExample(block)) examples.push_back(exampleOf(block));
  }
  return examples;
}

std::string withoutTrailingLineEnds(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A scratch directory with a copy of examples/ and bin/fwver; removed at
// the end of the test.
class DocExample : public testing::TestWithParam<Example> {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("FWVER_EXE");
    ASSERT_NE(exe, nullptr) << "FWVER_EXE names the fwver to test";
    fs::copy(fs::path(FWVER_SOURCE_DIR) / "examples", root_ / "examples",
             fs::copy_options::recursive);
    fs::create_directory(root_ / "bin");
    fs::create_symlink(fs::absolute(exe), root_ / "bin" / "fwver");
  }

  // Runs `commands` in one shell and gives what each one wrote; fewer
  // outputs than commands when one ended the shell.
  std::vector<std::string> run(const std::vector<std::string>& commands) {
    const std::string mark = "printf '\\036\\n'\n";
    std::string script = "exec 2>&1; LC_ALL=C; PATH='" + (root_ / "bin").string() +
                         "':$PATH; export LC_ALL PATH\n";
    for (const std::string& command : commands) script += mark + command + "\n";
    script += mark;
    const std::string out = runProcess({"/bin/sh", "-c", script}, root_ / "examples").out;
    std::vector<std::string> outputs;  // between one mark and the next
    size_t at = out.find("\036\n");
    for (size_t next; at != std::string::npos; at = next) {
      next = out.find("\036\n", at + 2);
      if (next != std::string::npos) outputs.push_back(out.substr(at + 2, next - at - 2));
    }
    return outputs;
  }

  ScratchDir scratch_;
  const fs::path root_ = scratch_.path();
};

TEST_P(DocExample, ShowsWhatItPrints) {
  const Example& example = GetParam();
  std::vector<std::string> commands;
  for (const Step& step : example.steps) commands.push_back(step.command);
  const std::vector<std::string> outputs = run(commands);
  ASSERT_EQ(outputs.size(), example.steps.size()) << "a command ended the shell";
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Step& step = example.steps[i];
    EXPECT_EQ(withoutTrailingLineEnds(outputs[i]), withoutTrailingLineEnds(step.output))
        << example.document << ":" << example.line << ": $ " << step.command;
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, DocExample, testing::ValuesIn(allExamples()),
                         [](const testing::TestParamInfo<Example>& info) {
                           std::string name = info.param.document + "_line_" +
                                              std::to_string(info.param.line);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(DocExamples, EachDocumentHasExamples) {
  int readme = 0, man = 0;
  for (const Example& example : allExamples()) {
    ++(example.document == "README.md" ? readme : man);
  }
  EXPECT_GE(readme, 3);
  EXPECT_GE(man, 1);
}

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The lines of a shell script as the shell reads them: a line that ends
// with a backslash joined to the next.
std::vector<std::string> joinedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> joined;
  bool continued = false;
  for (const std::string& line : lines) {
    if (continued) {
      joined.back() += " " + trimmed(line);
    } else {
      joined.push_back(trimmed(line));
    }
    continued = !joined.back().empty() && joined.back().back() == '\\';
    if (continued) joined.back().pop_back();
  }
  return joined;
}

// The packages that a line "apt-get install [OPTION]... PACKAGE..." names:
// its words after "install" that are no option and no file (./x.deb); none
// for any other line.
std::set<std::string> packagesInstalledBy(const std::string& line) {
  std::istringstream words(line);
  std::string apt, install;
  if (!(words >> apt >> install) || apt != "apt-get" || install != "install") return {};
  std::set<std::string> packages;
  for (std::string word; words >> word;) {
    if (word[0] == '-') continue;
    if (word.find('/') != std::string::npos) return {};
    packages.insert(word);
  }
  return packages;
}

// Every package that an apt-get line of the script installs.
std::set<std::string> packagesInstalledByScript(const std::vector<std::string>& lines) {
  std::set<std::string> packages;
  for (const std::string& line : joinedLines(lines)) {
    for (const std::string& package : packagesInstalledBy(line)) packages.insert(package);
  }
  return packages;
}

// The build and install commands of the README are run by CI word for word,
// and the packages of its prerequisites line are among those that CI
// installs.
TEST(DocExamples, ReadmeCommandsAreRunByCi) {
  const std::vector<std::string> ciLines = splitLines(sourceFile(".ci/run"));
  const std::set<std::string> ciPackages = packagesInstalledByScript(ciLines);
  int commands = 0, prerequisites = 0;
  for (const CodeBlock& block : markdownBlocks("README.md")) {
    if (isExample(block)) continue;
    for (const std::string& line : block.lines) {
      if (isBlank(line)) continue;
      const std::set<std::string> packages = packagesInstalledBy(trimmed(line));
      if (!packages.empty()) {
        ++prerequisites;
        for (const std::string& package : packages) {
          EXPECT_TRUE(ciPackages.count(package))
              << "README.md:" << block.line << ": .ci/run does not install " << package;
        }
        continue;
      }
      ++commands;
      bool found = false;
      for (const std::string& ci : ciLines) found = found || trimmed(ci) == trimmed(line);
      EXPECT_TRUE(found) << "README.md:" << block.line << ": not in .ci/run: " << line;
    }
  }
  EXPECT_GE(commands, 2);  // at least the two commands at the top
  EXPECT_EQ(prerequisites, 1) << "the README names its prerequisites in one apt-get line";
}

}  // namespace
