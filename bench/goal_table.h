// The closing table of the benchmark: every case's figure, what it is
// measured against, the ratio, the goal and whether the goal is met.
#ifndef FWVER_BENCH_GOAL_TABLE_H_
#define FWVER_BENCH_GOAL_TABLE_H_

#include <string>
#include <vector>

// One row of the table: fwver's figure in a case and, when it has one, the
// reference it is measured against and the goal for it.
struct GoalRow {
  std::string name;          // the case; empty in a further row of the case above
  double value = 0;          // fwver's median, in `unit`
  std::string against = "";  // the reference; empty when the goal bounds `value` itself
  double reference = 0;      // the reference's median, in `unit`
  double goal = 0;           // the most value / reference, or value, may be; 0 for none
  std::string unit = "s";    // "s" (seconds) or "MiB"
};

// Whether `row` has a goal.
bool hasGoal(const GoalRow& row);

// Whether `row` has a goal and misses it.
bool missesGoal(const GoalRow& row);

// Prints the rows as one table, then how many goals are met.
void printGoalTable(const std::vector<GoalRow>& rows);

#endif  // FWVER_BENCH_GOAL_TABLE_H_
