#include "app/ordered_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Examines `count` items on `threads` threads, each item taking a time of
// its own; the names taken, in order.
std::vector<std::string> run(size_t count, unsigned threads) {
  std::vector<std::string> taken;
  std::vector<unsigned> delays(count);
  std::mt19937 random(static_cast<unsigned>(count * 31 + threads));
  for (unsigned& delay : delays) delay = random() % 300;
  examineInOrder(
      count, threads,
      [&](size_t i) {
        std::this_thread::sleep_for(std::chrono::microseconds(delays[i]));
        return outcomeOf("f" + std::to_string(i), OutcomeResult::kNoVersion, "");
      },
      [&](const Outcome& outcome) { taken.push_back(outcome.name); });
  return taken;
}

std::vector<std::string> names(size_t count) {
  std::vector<std::string> all;
  for (size_t i = 0; i < count; ++i) all.push_back("f" + std::to_string(i));
  return all;
}

TEST(ExamineInOrderTest, TakesEveryOutcomeInTheOrderOfTheItems) {
  for (unsigned threads : {1u, 2u, 8u}) {
    for (size_t count : {0, 1, 2, 7, 200}) {
      EXPECT_EQ(run(count, threads), names(count)) << threads << " threads, " << count;
    }
  }
}

// A failure reaches the caller in its item's turn: the outcomes before it
// are taken, none after it.
TEST(ExamineInOrderTest, AFailureComesInItsTurn) {
  for (unsigned threads : {1u, 4u}) {
    std::vector<std::string> taken;
    try {
      examineInOrder(
          50, threads,
          [&](size_t i) {
            if (i == 20) throw std::runtime_error("item 20");
            return outcomeOf("f" + std::to_string(i), OutcomeResult::kNoVersion, "");
          },
          [&](const Outcome& outcome) { taken.push_back(outcome.name); });
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "item 20");
    }
    EXPECT_EQ(taken, names(20)) << threads << " threads";
  }
}

TEST(ExamineInOrderTest, ThreadsComeFromTheEnvironmentOrTheCores) {
  setenv("FWVER_THREADS", "3", 1);
  EXPECT_EQ(examiningThreads(), 3u);
  setenv("FWVER_THREADS", "1000", 1);
  EXPECT_EQ(examiningThreads(), kMostThreads);
  setenv("FWVER_THREADS", "none", 1);
  EXPECT_GE(examiningThreads(), 1u);
  unsetenv("FWVER_THREADS");
  EXPECT_LE(examiningThreads(), kMostThreads);
}

}  // namespace
