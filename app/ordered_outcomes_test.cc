#include "app/ordered_outcomes.h"

#include "app/fwver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>


namespace {

Outcome named(size_t i) { return outcomeOf("f" + std::to_string(i), OutcomeResult::kNoVersion, ""); }

std::vector<std::string> names(size_t count) {
  std::vector<std::string> all;
  for (size_t i = 0; i < count; ++i) all.push_back("f" + std::to_string(i));
  return all;
}

// Examines `count` items on a pool of `threads`, each item taking a time of
// its own; the names taken, in order.
std::vector<std::string> run(size_t count, unsigned threads,
                             const std::vector<size_t>& after = {}) {
  std::vector<std::string> taken;
  std::vector<unsigned> delays(count);
  std::mt19937 random(static_cast<unsigned>(count * 31 + threads));
  for (unsigned& delay : delays) delay = random() % 300;
  WorkPool pool(threads);
  examineInOrder(
      count, pool, after,
      [&](size_t i, Sharing) -> std::optional<Outcome> {
        std::this_thread::sleep_for(std::chrono::microseconds(delays[i]));
        return named(i);
      },
      [&](const Outcome& outcome) { taken.push_back(outcome.name); });
  return taken;
}

TEST(ExamineInOrderTest, TakesEveryOutcomeInTheOrderOfTheItems) {
  for (unsigned threads : {1u, 2u, 8u}) {
    for (size_t count : {0, 1, 2, 7, 200}) {
      EXPECT_EQ(run(count, threads), names(count)) << threads << " threads, " << count;
    }
  }
}

// An item that must wait for an earlier one (two matches of one file)
// starts only once that one is done, and never beside it.
TEST(ExamineInOrderTest, AnItemWaitsForTheOneItFollows) {
  const size_t count = 60;
  std::vector<size_t> after(count);
  for (size_t i = 0; i < count; ++i) after[i] = i % 3 == 0 || i < 3 ? i : i - 3;
  std::vector<std::atomic<bool>> done(count);
  std::atomic<bool> early{false};
  WorkPool pool(8);
  examineInOrder(
      count, pool, after,
      [&](size_t i, Sharing) -> std::optional<Outcome> {
        if (after[i] != i && !done[after[i]]) early = true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        done[i] = true;
        return named(i);
      },
      [](const Outcome&) {});
  EXPECT_FALSE(early);
}

// A shared examination that runs short of something (it gives nothing, or
// throws) is examined again alone, and so is every item after it not done
// yet: the outcomes are those of one thread.
TEST(ExamineInOrderTest, WhatRanShortIsExaminedAgainAlone) {
  for (bool throws : {false, true}) {
    std::vector<std::string> taken;
    std::atomic<unsigned> alone{0};
    WorkPool pool(4);
    examineInOrder(
        100, pool, {},
        [&](size_t i, Sharing sharing) -> std::optional<Outcome> {
          if (sharing == Sharing::kAlone) {
            ++alone;
            return named(i);
          }
          if (i == 30 || i == 70) {
            if (throws) throw std::bad_alloc();
            return std::nullopt;
          }
          return named(i);
        },
        [&](const Outcome& outcome) { taken.push_back(outcome.name); });
    EXPECT_EQ(taken, names(100));
    EXPECT_GE(alone.load(), 2u);
  }
}

// A fault of fwver's own on a worker (any exception but std::bad_alloc) is
// not taken for want of memory: it is not examined again alone, and it
// reaches the caller as it was thrown, to be told as an internal error.
TEST(ExamineInOrderTest, AFaultOnAWorkerReachesTheCaller) {
  std::atomic<unsigned> alone{0};
  std::atomic<bool> onWorker{false};
  const std::thread::id caller = std::this_thread::get_id();
  WorkPool pool(4);
  try {
    examineInOrder(
        200, pool, {},
        [&](size_t i, Sharing sharing) -> std::optional<Outcome> {
          if (sharing == Sharing::kAlone) ++alone;
          if (i >= 100 && std::this_thread::get_id() != caller) {
            onWorker = true;
            throw std::logic_error("a fault on a worker");
          }
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          return named(i);
        },
        [](const Outcome&) {});
    ADD_FAILURE() << "no failure";
  } catch (const std::logic_error& error) {
    EXPECT_EQ(internalErrorLine(error.what()), "fwver: internal error: a fault on a worker\n");
  }
  EXPECT_TRUE(onWorker.load());
  EXPECT_EQ(alone.load(), 0u);
}

// A failure alone reaches the caller in its item's turn: the outcomes
// before it are taken, none after it.
TEST(ExamineInOrderTest, AFailureAloneComesInItsTurn) {
  for (unsigned threads : {1u, 4u}) {
    std::vector<std::string> taken;
    WorkPool pool(threads);
    try {
      examineInOrder(
          50, pool, {},
          [&](size_t i, Sharing) -> std::optional<Outcome> {
            if (i == 20) throw std::runtime_error("item 20");
            return named(i);
          },
          [&](const Outcome& outcome) { taken.push_back(outcome.name); });
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "item 20");
    }
    EXPECT_EQ(taken, names(20)) << threads << " threads";
  }
}

}  // namespace
