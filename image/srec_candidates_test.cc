#include "image/srec_candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "version/version_locations.h"

namespace {

// The marks that `scan` writes for text[from, end), with the room a scan
// may read before `from` (blanks) and past `end`.
std::vector<uint32_t> marksOf(CandidateScan scan, std::string text, size_t from,
                              size_t end) {
  text.resize(std::max(text.size(), end) + kScanOverread, '\0');
  text.insert(0, kCandidateReach, ' ');
  std::vector<uint32_t> marks(end - from + kMarkSlack);
  uint64_t lineFeeds = 0;
  marks.resize(scan(text.data(), from + kCandidateReach, end + kCandidateReach, marks.data(),
                    &lineFeeds));
  for (uint32_t& mark : marks) mark -= kCandidateReach;
  return marks;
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
  EXPECT_EQ(fastestCandidateScanner().nearScan, scanners.back().nearScan);
#if defined(__GNUC__) && defined(__x86_64__)
  EXPECT_STREQ(scanners.back().name, __builtin_cpu_supports("avx2") ? "avx2" : "sse2");
#endif
}

// A scan must never miss a place where a location's low digits stand, in
// any letter case, wherever in a block and however near its ends.
TEST(CandidateScanTest, MarksEveryPlaceWhereALocationsLowDigitsStand) {
  std::mt19937 random(3);
  for (const CandidateScanner& scanner : availableCandidateScanners()) {
    SCOPED_TRACE(scanner.name);
    for (const VersionLocation& location : versionLocations) {
      for (unsigned caseBits = 0; caseBits < 16; ++caseBits) {
        std::string text(200, ' ');
        for (char& c : text) c = "0123456789ABCDEF\n"[random() % 17];
        const size_t at = random() % 196;
        text.replace(at, 4, lowDigits(location.targetAddress, caseBits));
        const size_t from = random() % (at + 1);
        const size_t end = at + 1 + random() % (text.size() - at);
        const std::vector<uint32_t> marks = marksOf(scanner.scan, text, from, end);
        EXPECT_NE(std::find(marks.begin(), marks.end(), at), marks.end())
            << text.substr(at, 4) << " at " << at << " in [" << from << ", " << end << ")";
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
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % (round % 3 == 0 ? alphabet.size() : 17)];
    const size_t from = text.empty() ? 0 : random() % text.size();
    const size_t end = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
    for (const auto near : {false, true}) {
      const auto scanOf = [&](const CandidateScanner& s) { return near ? s.nearScan : s.scan; };
      const std::vector<uint32_t> plain = marksOf(scanOf(scanners.front()), text, from, end);
      for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_TRUE(plain[i] >= from && plain[i] < end);
        ASSERT_TRUE(i == 0 || plain[i - 1] < plain[i]);
        ASSERT_TRUE(text[plain[i]] != kTextEnd || i + 1 == plain.size());
      }
      for (const CandidateScanner& scanner : scanners) {
        ASSERT_EQ(marksOf(scanOf(scanner), text, from, end), plain)
            << scanner.name << (near ? " near" : "") << " on [" << from << ", " << end
            << ") of " << text;
      }
    }
  }
}

TEST(CandidateScanTest, PassesOverTextWithoutCandidates) {
  // Lines far from every location, and the low digits of locations
  // standing one character apart from each other.
  const std::string text =
      "S3150040000000112233445566778899AABBCCDDEEFF4A\n"
      "2 0 0 0 6-0-0-8 801 c01 200 6000x";
  for (const CandidateScanner& scanner : availableCandidateScanners()) {
    SCOPED_TRACE(scanner.name);
    const std::vector<uint32_t> marks = marksOf(scanner.scan, text, 0, text.size());
    EXPECT_EQ(marks, std::vector<uint32_t>{static_cast<uint32_t>(text.find("6000"))});
  }
}

// A near scan counts the line feeds it goes over, up to the first 0x1A;
// the location scan counts none.
TEST(CandidateScanTest, NearScansCountTheLineFeedsTheyGoOver) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = "\n\nab\x1a"[random() % (round % 2 ? 5 : 4)];
    const size_t from = text.empty() ? 0 : random() % text.size();
    const size_t end = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
    const size_t stop = std::min(end, text.find('\x1a', from));
    const uint64_t expected = static_cast<uint64_t>(
        std::count(text.begin() + from, text.begin() + std::max(from, stop), '\n'));
    std::string padded = std::string(kCandidateReach, ' ') + text +
                         std::string(kScanOverread + 64, '\0');
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      std::vector<uint32_t> marks(end - from + kMarkSlack);
      uint64_t nearFeeds = 0, feeds = 0;
      scanner.nearScan(padded.data(), from + kCandidateReach, end + kCandidateReach, marks.data(),
                       &nearFeeds);
      scanner.scan(padded.data(), from + kCandidateReach, end + kCandidateReach, marks.data(),
                   &feeds);
      ASSERT_EQ(nearFeeds, expected) << scanner.name << " on [" << from << ", " << end << ")";
      ASSERT_EQ(feeds, 0u) << scanner.name;
    }
  }
}

}  // namespace
