// The manual lists every reason code that --json gives, and no other.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "image/reason_code.h"
#include "testing/source_file.h"

namespace {

// The manual's entry for "reason_code", up to the entry after its list.
std::string reasonCodeEntry() {
  const std::string roff = sourceFile("doc/fwver.1");
  const size_t start = roff.find("\n.B reason_code\n");
  const size_t list = roff.find("\n.RE\n", start);
  const size_t end = roff.find("\n.TP\n", list);
  return start == std::string::npos ? "" : roff.substr(start, end - start);
}

TEST(ReasonCodesDocTest, ManualListsEveryCodeAndNoOther) {
  std::string entry = reasonCodeEntry();
  ASSERT_FALSE(entry.empty()) << "the manual has no reason_code entry";
  // Quotes (\(dq) stand around the outcomes' names.
  for (size_t at; (at = entry.find("\\(dq")) != std::string::npos;) entry.replace(at, 4, " ");
  std::set<std::string> listed;
  const std::regex name("\\b[a-z0-9]+(_[a-z0-9]+)+\\b");
  for (std::sregex_iterator it(entry.begin(), entry.end(), name), end; it != end; ++it) {
    listed.insert(it->str());
  }
  // The outcomes' own names stand beside them in quotes.
  for (const char* outcome : {"no_version", "unable_to_open", "unable_to_read", "reason_code"}) {
    listed.erase(outcome);
  }
  std::set<std::string> codes;
  for (const ReasonCode code : allReasonCodes()) codes.insert(reasonCodeName(code));
  EXPECT_EQ(listed, codes);
}

}  // namespace
