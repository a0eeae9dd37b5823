#include "testing/text_mode_cases.h"

std::vector<TextModeCase> textModeCases() {
  return {
      {"empty file", "", {}},
      {"line feeds", "a\nbb\n", {"a", "bb"}},
      {"no final line feed", "a\nbb", {"a", "bb"}},
      {"carriage return and line feed", "a\r\nbb\r\n", {"a", "bb"}},
      {"lone carriage returns stay", "a\rb\n\r", {"a\rb", "\r"}},
      {"two carriage returns", "a\r\r\n", {"a\r"}},
      {"carriage return before 0x1A stays", "a\r\x1a\n", {"a\r"}},
      {"empty lines", "\n\n\nx", {"", "", "", "x"}},
      {"0x1A ends the file", "a\nb\x1a" "c\nd\n", {"a", "b"}},
      {"0x1A at the start", std::string("\x1a" "a\n"), {}},
      {"long line kept in part", std::string(20, 'x') + "\ny", {"xxxxxxxx", "y"}},
      {"long line with a carriage return", std::string(8, 'x') + "\r\ny", {"xxxxxxxx", "y"}},
  };
}

std::string randomText(std::mt19937& random, int round) {
  const std::string characters = round % 2 ? "\n\ra" : "\n\rabcdefghijklmnopqrstuvwxyz";
  std::string content(random() % 400, ' ');
  for (char& c : content) c = characters[random() % characters.size()];
  if (round % 5 == 0 && !content.empty()) content[random() % content.size()] = '\x1a';
  return content;
}
