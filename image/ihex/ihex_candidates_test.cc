#include "image/ihex/ihex_candidates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/ihex/ihex_scan_plan.h"
#include "version/version_locations.h"

namespace {

// The marks and tally of `scan` for text[from, end), with a line feed
// before the text and the room a scan may read past `end`.
std::vector<uint32_t> marksOf(IhexScan scan, const CandidatePattern* pattern, std::string text,
                              size_t from, size_t end, LineTally* tally) {
  text.resize(std::max(text.size(), end) + kScanOverread, '\0');
  text.insert(0, "\n");
  std::vector<uint32_t> marks(end - from + kMarkSlack);
  marks.resize(scan(pattern, text.data(), from + 1, end + 1, marks.data(), tally));
  for (uint32_t& mark : marks) mark -= 1;
  return marks;
}

// Every scan marks the places the plain one does, and counts the same:
// texts of line starts, types and the locations' digits, cut anywhere, a
// few of them long enough for a scan's counters to fill.
TEST(IhexScanTest, EveryScanGivesTheSameMarks) {
  const IhexScanPlan plan = makeIhexScanPlan(builtInLocations());
  const CandidatePattern& pattern = plan.locationPattern;
  const CandidatePattern& near = plan.nearPattern;
  const std::vector<IhexScanner> scanners = availableIhexScanners();
  std::mt19937 random(11);
  const std::string alphabet = "\n:0124682cC\x1a";
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % (round % 50 == 0 ? 20000 : 300), ' ');
    for (char& c : text) c = alphabet[random() % (round % 3 ? alphabet.size() - 1 : alphabet.size())];
    const size_t from = text.empty() ? 0 : random() % text.size();
    const size_t end = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
    const CandidatePattern* const patterns[] = {&pattern, &near, nullptr};
    for (const CandidatePattern* p : patterns) {
      LineTally plainTally;
      const auto plain = marksOf(scanners.front().scan, p, text, from, end, &plainTally);
      for (const IhexScanner& scanner : scanners) {
        LineTally tally;
        ASSERT_EQ(marksOf(scanner.scan, p, text, from, end, &tally), plain)
            << scanner.name << (p == &near ? " near" : p ? "" : " every line") << " on ["
            << from << ", " << end
            << ") of " << text;
        ASSERT_EQ(tally.lineFeeds, plainTally.lineFeeds) << scanner.name;
        ASSERT_EQ(tally.recordLine, plainTally.recordLine) << scanner.name;
      }
    }
  }
}

TEST(IhexScanTest, MarksTheTypeRecordsAndTheLinesAtALocationsLowBits) {
  const CandidatePattern pattern = makeIhexScanPlan(builtInLocations()).locationPattern;
  // Marked: a base record, a line at 0x2000, an end record, a line at
  // 0x6008 however damaged, and an end record's ':' in the middle of a
  // line, which the reader passes over; not: a line elsewhere.
  const std::vector<std::string> lines = {
      ":02000004000AF0", ":10100000000000000000000000000000000000000E0",
      ":042000000304010255", ":00000001FF", " x:00000001FF", ":0460080003040102XX"};
  std::string text;
  std::vector<uint32_t> expected;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i != 1) expected.push_back(static_cast<uint32_t>(text.size() + (i == 4 ? 2 : 0)));
    text += lines[i] + "\n";
  }
  for (const IhexScanner& scanner : availableIhexScanners()) {
    LineTally tally;
    EXPECT_EQ(marksOf(scanner.scan, &pattern, text, 0, text.size(), &tally), expected)
        << scanner.name;
  }
}

}  // namespace
