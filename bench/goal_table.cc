#include "bench/goal_table.h"

#include <cmath>
#include <cstdio>

namespace {

// `value` in `unit`, "-" when there is none.
std::string figure(double value, const std::string& unit) {
  if (!(value > 0) || !std::isfinite(value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, unit == "s" ? "%.4f s" : "%.1f %s", value, unit.c_str());
  return text;
}

// fwver's figure over the reference's, 0 when the row has no reference.
double ratio(const GoalRow& row) {
  return !row.against.empty() && row.reference > 0 ? row.value / row.reference : 0;
}

// The row's goal as the table gives it: "<= 1.25", "<= 0.0200 s", or "-".
std::string goalText(const GoalRow& row) {
  if (!hasGoal(row)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", row.goal);
  return "<= " + (row.against.empty() ? figure(row.goal, row.unit) : std::string(text));
}

// Prints one line of the table: the columns of `format`, without the
// spaces that pad its last ones.
void printLine(const char* format, const char* name, const std::string& value,
               const char* against, const std::string& reference, const char* ratio,
               const std::string& goal, const char* verdict) {
  char line[256];
  std::snprintf(line, sizeof line, format, name, value.c_str(), against, reference.c_str(), ratio,
                goal.c_str(), verdict);
  std::string text = line;
  text.erase(text.find_last_not_of(' ') + 1);
  std::printf("%s\n", text.c_str());
}

}  // namespace

bool hasGoal(const GoalRow& row) { return row.goal > 0; }

bool missesGoal(const GoalRow& row) {
  if (!hasGoal(row)) return false;
  const double measured = row.against.empty() ? row.value : ratio(row);
  return !(measured > 0 && measured <= row.goal);
}

void printGoalTable(const std::vector<GoalRow>& rows) {
  std::printf("\ngoals: median figures; ratio = fwver's figure / the reference's\n");
  const char* const format = "%-38s %11s  %-22s %11s %7s  %-12s %s";
  printLine(format, "case", "fwver", "against", "", "ratio", "goal", "");
  int goals = 0, met = 0;
  for (const GoalRow& row : rows) {
    char ratioText[16] = "-";
    if (ratio(row) > 0) std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio(row));
    goals += hasGoal(row);
    met += hasGoal(row) && !missesGoal(row);
    printLine(format, row.name.c_str(), figure(row.value, row.unit),
              row.against.empty() ? "-" : row.against.c_str(),
              row.against.empty() ? "" : figure(row.reference, row.unit), ratioText,
              goalText(row), !hasGoal(row) ? "" : missesGoal(row) ? "MISSED" : "met");
  }
  std::printf("goals met: %d of %d\n", met, goals);
}
