#include "image/srec/srec_candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "image/srec/srec_scan_plan.h"
#include "version/version_locations.h"

namespace {

// The marks that `scan` writes for text[from, end) by `pattern`, with the
// room a scan may read before `from` (blanks) and past `end`.
std::vector<uint32_t> marksOf(CandidateScan scan, const CandidatePattern& pattern,
                              std::string text, size_t from, size_t end) {
  text.resize(std::max(text.size(), end) + kScanOverread, '\0');
  text.insert(0, kCandidateReach, ' ');
  std::vector<uint32_t> marks(end - from + kMarkSlack);
  LineTally tally;
  marks.resize(scan(pattern, text.data(), from + kCandidateReach, end + kCandidateReach,
                    marks.data(), &tally));
  for (uint32_t& mark : marks) mark -= kCandidateReach;
  return marks;
}

// A set of locations chosen on the command line, of each address width.
const LocationSet& chosenSet() {
  static const LocationSet set{{chosenLocation(0x1234, 0), chosenLocation(0xABCDEF, 8),
                                chosenLocation(0x40000000, 4)},
                               true};
  return set;
}

// The low 16 bits of `address` as four hex digits, each upper case when
// the bit of `caseBits` for it is set.
std::string lowDigits(uint32_t address, unsigned caseBits) {
  std::string digits;
  for (int k = 0; k < 4; ++k) {
    const char c = "0123456789abcdef"[address >> (12 - 4 * k) & 0xF];
    digits += (caseBits >> k & 1) ? static_cast<char>(std::toupper(c)) : c;
  }
  return digits;
}

TEST(CandidateScanTest, ChoosesTheFastestScanThatTheProcessorRuns) {
  const std::vector<CandidateScanner> scanners = availableCandidateScanners();
  EXPECT_STREQ(scanners.front().name, "scalar");
  EXPECT_EQ(fastestCandidateScanner().scan, scanners.back().scan);
#if defined(__GNUC__) && defined(__x86_64__)
  EXPECT_STREQ(scanners.back().name, __builtin_cpu_supports("avx2") ? "avx2" : "sse2");
#endif
}

// A scan must never miss a place where a location's low digits stand, in
// any letter case, behind a line feed at a lead's distance, wherever in a
// block and however near its ends.
TEST(CandidateScanTest, MarksEveryPlaceWhereALocationsLowDigitsStand) {
  std::mt19937 random(3);
  for (const LocationSet* set : {&builtInLocations(), &chosenSet()}) {
   const CandidatePattern pattern = makeLocationPattern(*set);
   for (const CandidateScanner& scanner : availableCandidateScanners()) {
    SCOPED_TRACE(scanner.name);
    for (const VersionLocation& location : set->locations) {
      for (unsigned caseBits = 0; caseBits < 16; ++caseBits) {
        std::string text(200, ' ');
        for (char& c : text) c = "0123456789ABCDEF\n"[random() % 17];
        const size_t at = 10 + random() % 186;
        text.replace(at, 4, lowDigits(location.targetAddress, caseBits));
        const DigitLeads& leads = pattern.leads;
        text[at - leads.leads[random() % leads.count] - 1] = '\n';
        const size_t from = random() % (at + 1);
        const size_t end = at + 1 + random() % (text.size() - at);
        const std::vector<uint32_t> marks = marksOf(scanner.scan, pattern, text, from, end);
        EXPECT_NE(std::find(marks.begin(), marks.end(), at), marks.end())
            << text.substr(at, 4) << " at " << at << " in [" << from << ", " << end << ")";
      }
    }
   }
  }
}

// Every scan marks the same places as the plain one, and stops at the
// first 0x1A: texts full of the pattern's characters, cut at every kind of
// offset from a vector's width.
TEST(CandidateScanTest, EveryScanGivesTheSameMarks) {
  const std::vector<CandidateScanner> scanners = availableCandidateScanners();
  std::mt19937 random(5);
  const std::string alphabet = "0000112268CcFf5B\n\x1a:#SQ\xb0\x90";
  const CandidatePattern all[] = {
      makeLocationPattern(builtInLocations()), makeNearPattern(builtInLocations()),
      makeLocationPattern(chosenSet()), makeNearPattern(chosenSet())};
  const CandidatePattern* patterns[] = {&all[0], &all[1], &all[2], &all[3]};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % (round % 3 == 0 ? alphabet.size() : 17)];
    const size_t from = text.empty() ? 0 : random() % text.size();
    const size_t end = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
    for (const CandidatePattern* pattern : patterns) {
      const std::vector<uint32_t> plain = marksOf(scanners.front().scan, *pattern, text, from, end);
      for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_TRUE(plain[i] >= from && plain[i] < end);
        ASSERT_TRUE(i == 0 || plain[i - 1] < plain[i]);
        ASSERT_TRUE(text[plain[i]] != kTextEnd || i + 1 == plain.size());
      }
      for (const CandidateScanner& scanner : scanners) {
        ASSERT_EQ(marksOf(scanner.scan, *pattern, text, from, end), plain)
            << scanner.name << " pattern " << (pattern - all) << " on [" << from << ", "
            << end << ") of " << text;
      }
    }
  }
}

// The S-record data line of `type` at `address`, its digits in the case
// that `random` picks for each, its count and data any digits: a line that
// a field plan's scan must mark when the address may reach a field.
std::string randomCaseLine(int type, uint32_t address, std::mt19937& random) {
  std::string line = "S" + std::to_string(type) + "FF";
  for (int digit = 2 * (type + 1) - 1; digit >= 0; --digit) {
    line += "0123456789abcdef"[address >> (4 * digit) & 0xF];
  }
  line += "a0B1";
  for (char& c : line) {
    if (random() % 2 != 0) c = static_cast<char>(std::toupper(c));
  }
  return line;
}

// A field plan's scan marks the low digits of every data line whose address
// lies from a field's end down to the plan's reach below it, at the lead of
// each address width it fits, every digit place in either case; an address
// that fits a width has that width's lead among the plan's.
TEST(CandidateScanTest, FieldScansMarkEveryLineThatMayReachAField) {
  std::mt19937 random(11);
  for (const LocationSet* set : {&builtInLocations(), &chosenSet()}) {
    const SrecScanPlan plan = makeSrecFieldPlan(*set);
    const DigitLeads& leads = plan.locationPattern.leads;
    for (const VersionLocation& end : plan.locations.locations) {
      for (uint32_t step = 0; step <= plan.nearBelow && step <= end.targetAddress; ++step) {
        const uint32_t address = end.targetAddress - step;
        for (int type = 1; type <= 3; ++type) {
          if (address >> (8 * type) >> 8 != 0) continue;  // needs more address bytes
          const size_t lead = 2 * static_cast<size_t>(type + 1);
          ASSERT_NE(std::find(leads.leads, leads.leads + leads.count, lead),
                    leads.leads + leads.count) << std::hex << address << " in S" << type;
          const std::string text = "S0030000FC\n" + randomCaseLine(type, address, random) + "\n";
          const uint32_t at = static_cast<uint32_t>(text.find('\n') + 1 + lead);
          for (const CandidateScanner& scanner : availableCandidateScanners()) {
            const std::vector<uint32_t> marks =
                marksOf(scanner.scan, plan.locationPattern, text, 0, text.size());
            ASSERT_NE(std::find(marks.begin(), marks.end(), at), marks.end())
                << scanner.name << ": " << text;
          }
        }
      }
    }
  }
}

// Every scan of a field plan marks the same places as the plain one, on
// lines of every type and of none, at addresses near and far from the
// fields, cut at every kind of offset.
TEST(CandidateScanTest, EveryFieldScanGivesTheSameMarks) {
  const std::vector<CandidateScanner> scanners = availableCandidateScanners();
  std::mt19937 random(17);
  for (const LocationSet* set : {&builtInLocations(), &chosenSet()}) {
    const SrecScanPlan plan = makeSrecFieldPlan(*set);
    for (int round = 0; round < 2000; ++round) {
      std::string text;
      for (int lines = random() % 12; lines > 0; --lines) {
        const std::vector<VersionLocation>& ends = plan.locations.locations;
        const VersionLocation& near = ends[random() % ends.size()];
        const uint32_t address = random() % 2 ? near.targetAddress - random() % 300
                                              : static_cast<uint32_t>(random());
        std::string line = randomCaseLine(1 + random() % 3, address, random);
        if (random() % 4 == 0) line[1 + random() % 4] = "0123SZ\x1a"[random() % 7];
        text += line.substr(0, random() % 3 ? line.size() : random() % line.size()) + "\n";
      }
      const size_t from = text.empty() ? 0 : random() % text.size();
      const size_t end = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
      const std::vector<uint32_t> plain =
          marksOf(scanners.front().scan, plan.locationPattern, text, from, end);
      for (const CandidateScanner& scanner : scanners) {
        ASSERT_EQ(marksOf(scanner.scan, plan.locationPattern, text, from, end), plain)
            << scanner.name << " on [" << from << ", " << end << ") of " << text;
      }
    }
  }
}

TEST(CandidateScanTest, PassesOverTextWithoutCandidates) {
  // Lines far from every location, the low digits of locations standing
  // one character apart from each other, and data that holds them: no
  // line can start at their distance. The last line does.
  const std::string text =
      "S3150040000000112233445566778899AABBCCDDEEFF4A\n"
      "2 0 0 0 6-0-0-8 801 c01 200 6000x\n"
      "S315004000002000200020006000600860088010C0104A\n"
      "S2080860000304010276\n";
  for (const CandidateScanner& scanner : availableCandidateScanners()) {
    SCOPED_TRACE(scanner.name);
    const std::vector<uint32_t> marks =
        marksOf(scanner.scan, makeLocationPattern(builtInLocations()), text, 0, text.size());
    EXPECT_EQ(marks, std::vector<uint32_t>{static_cast<uint32_t>(text.rfind("6000"))});
  }
}

// A near scan counts the line feeds it goes over, and sees whether a line
// starts with 'S', up to the first 0x1A; the location scan counts none.
TEST(CandidateScanTest, NearScansCountTheLinesTheyGoOver) {
  const CandidatePattern location = makeLocationPattern(builtInLocations());
  const CandidatePattern near = makeNearPattern(builtInLocations());
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = "\n\nSab\x1a"[random() % (round % 2 ? 6 : 5)];
    const size_t from = text.empty() ? 0 : random() % text.size();
    const size_t end = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
    const size_t stop = std::max(from, std::min(end, text.find('\x1a', from)));
    LineTally expected;
    for (size_t p = from; p < stop; ++p) {
      expected.lineFeeds += text[p] == '\n';
      expected.recordLine |= text[p] == 'S' && (p == 0 || text[p - 1] == '\n');
    }
    // Before the text stands a line feed, as the reader puts one before a file.
    std::string padded = std::string(kCandidateReach - 1, ' ') + "\n" + text +
                         std::string(kScanOverread + 64, '\0');
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      std::vector<uint32_t> marks(end - from + kMarkSlack);
      LineTally nearTally, tally;
      scanner.scan(near, padded.data(), from + kCandidateReach, end + kCandidateReach,
                   marks.data(), &nearTally);
      scanner.scan(location, padded.data(), from + kCandidateReach, end + kCandidateReach,
                   marks.data(), &tally);
      ASSERT_EQ(nearTally.lineFeeds, expected.lineFeeds)
          << scanner.name << " on [" << from << ", " << end << ")";
      ASSERT_EQ(nearTally.recordLine, expected.recordLine)
          << scanner.name << " on [" << from << ", " << end << ")";
      ASSERT_EQ(tally.lineFeeds, 0u) << scanner.name;
      ASSERT_FALSE(tally.recordLine) << scanner.name;
    }
  }
}

}  // namespace
