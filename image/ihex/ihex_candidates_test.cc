#include "image/ihex/ihex_candidates.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// The marks and tally of the near scan `near` (null: the scan by the
// places of `pattern`) of `plan`'s tables and `pattern` (its near pattern
// unless given) for text[from, end), held as marksOf holds it.
std::vector<uint32_t> nearMarksOf(IhexNearScan near, const IhexScanPlan& plan,
                                  const std::string& text, size_t from, size_t end,
                                  LineTally* tally, const CandidatePattern* pattern = nullptr) {
  const IhexNearLines& lines = plan.nearLines;
  const auto scan = [&](const CandidatePattern* pattern, const char* at, size_t start,
                        size_t stop, uint32_t* marks, LineTally* counted) {
    return near ? near(lines, *pattern, at, start, stop, marks, counted)
                : scanIhexScalar(pattern, at, start, stop, marks, counted);
  };
  std::string held = "\n" + text;
  held.resize(std::max(held.size(), end + 1) + kScanOverread, '\0');
  std::vector<uint32_t> marks(end - from + kMarkSlack);
  marks.resize(scan(pattern ? pattern : &plan.nearPattern, held.data(), from + 1, end + 1,
                    marks.data(), tally));
  for (uint32_t& mark : marks) mark -= 1;
  return marks;
}

// A line's start that a near scan must look at, or almost: a count,
// an address field within a record's reach below a location's low bits
// (or anywhere), a type, in either letter case, cut at random.
std::string nearLineStart(std::mt19937& random, const LocationSet& set) {
  static const char* const kCounts[] = {"00", "01", "0F", "10", "1F", "1f", "20", "A0", "a1",
                                        "FF", "1G", "0:", "10"};
  static const char* const kTypes[] = {"00", "01", "02", "04", "05", "10", "A0", "0A", "0g"};
  const uint32_t low = set.locations[random() % set.locations.size()].targetAddress;
  const uint32_t address = random() % 4 == 0 ? random() : low - random() % 300 + 2;
  char field[5];
  std::snprintf(field, sizeof field, random() % 2 ? "%04X" : "%04x", address & 0xFFFF);
  std::string line = std::string(random() % 8 ? "\n:" : ":") + kCounts[random() % 13] + field +
                     kTypes[random() % 9] + "0102";
  if (random() % 8 == 0) line.resize(random() % line.size());
  return line;
}

// The near scan of every instruction set marks what the scalar one marks
// and counts the same; and keepIhexMarks keeps of its marks what it keeps
// of the near pattern's scan: on texts of line starts near the locations,
// cut anywhere, for the built-in locations, chosen ones whose high bytes
// wrap below 0 or outnumber the tables' bits, and their field plans. A
// field plan's location pattern, scanned by the tables too, counts no lines.
TEST(IhexScanTest, NearScansKeepWhatThePatternsScanKeeps) {
  const LocationSet wrapping = {{chosenLocation(0x10, 0), chosenLocation(0x1FFFF, 0)}, true};
  LocationSet many = {{}, true};
  for (uint32_t i = 0; i < 9; ++i) many.locations.push_back(chosenLocation(0x1300 * i + 0x80, 0));
  std::vector<IhexScanPlan> plans;
  for (const LocationSet* set : {&builtInLocations(), static_cast<const LocationSet*>(&wrapping),
                                 static_cast<const LocationSet*>(&many)}) {
    plans.push_back(makeIhexScanPlan(*set));
    plans.push_back(makeIhexFieldPlan(*set));
    plans.back().locations = *set;
  }
  EXPECT_TRUE(plans[0].nearLines.usable);
  EXPECT_FALSE(plans[4].nearLines.usable);
  std::mt19937 random(5);
  for (int round = 0; round < 6000; ++round) {
    const IhexScanPlan& plan = plans[round % plans.size()];
    std::string text;
    const int lines = round % 100 == 0 ? 2000 : random() % 12;
    for (int i = 0; i < lines; ++i) text += nearLineStart(random, plan.locations);
    if (random() % 10 == 0 && !text.empty()) text[random() % text.size()] = kTextEnd;
    const size_t from = text.empty() ? 0 : random() % text.size();
    const size_t end = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
    // A field plan's scan for the version alone also goes by the tables.
    const CandidatePattern* pattern =
        plan.fields && round / plans.size() % 2 ? &plan.locationPattern : &plan.nearPattern;
    SCOPED_TRACE("plan " + std::to_string(round % plans.size()) +
                 (pattern->near ? "" : " location") + " on [" + std::to_string(from) + ", " +
                 std::to_string(end) + ") of " + text);
    // Both scans keep by the same look.
    const auto kept = [&](IhexNearScan near, LineTally* tally) {
      const std::vector<uint32_t> marks =
          nearMarksOf(near, plan, text, from, end, tally, pattern);
      std::string held = "\n" + text + std::string(kScanOverread, '\0');
      std::vector<uint32_t> keptMarks = marks;
      for (uint32_t& mark : keptMarks) mark += 1;
      keptMarks.resize(
          keepIhexMarks(plan, pattern->near, held.data(), end + 1, keptMarks.data(),
                        keptMarks.size()));
      return std::pair{marks, keptMarks};
    };
    LineTally patternTally;
    const auto byPattern = kept(nullptr, &patternTally);
    LineTally scalarTally;
    const auto scalar = kept(scanIhexNearScalar, &scalarTally);
    ASSERT_EQ(scalar.second, byPattern.second);
    ASSERT_EQ(scalarTally.lineFeeds, patternTally.lineFeeds);
    ASSERT_EQ(scalarTally.recordLine, patternTally.recordLine);
    for (const IhexScanner& scanner : availableIhexScanners()) {
      LineTally tally;
      ASSERT_EQ(kept(scanner.scanNear, &tally).first, scalar.first) << scanner.name;
      ASSERT_EQ(tally.lineFeeds, scalarTally.lineFeeds) << scanner.name;
      ASSERT_EQ(tally.recordLine, scalarTally.recordLine) << scanner.name;
    }
  }
}

// The near scan of the built-in locations marks, of 64 KiB of records of
// 16 data bytes, the few whose address's digits may be those of a record
// near a location (a letter's low nibble is a decimal digit's), where the
// pattern's places pass one line in 16, 256 of them.
TEST(IhexScanTest, NearScanByTablesMarksFewLines) {
  const IhexScanPlan plan = makeIhexScanPlan(builtInLocations());
  std::string text;
  for (uint32_t address = 0; address < 0x10000; address += 16) {
    char line[64];
    std::snprintf(line, sizeof line, ":10%04X00%s\n", address, std::string(34, '5').c_str());
    text += line;
  }
  for (const IhexScanner& scanner : availableIhexScanners()) {
    LineTally tally;
    EXPECT_LE(nearMarksOf(scanner.scanNear, plan, text, 0, text.size(), &tally).size(), 64u)
        << scanner.name;
    EXPECT_EQ(tally.lineFeeds, 4096u) << scanner.name;
  }
}

}  // namespace
