#include "bench/timed_turns.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "testing/process.h"

namespace {

// The wall time of one run of `command` in `dir`, a program's output
// thrown away. A program is started without a copy of this process, whose
// memory would make a fork cost more than some programs take to run.
double timeOnce(const Timed& command, const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  if (command.call) {
    command.call();
  } else {
    runQuietly(command.argv, dir, command.environment);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

Timed inProcess(const std::string& name, std::function<void()> call) {
  return {name, {}, {}, {}, std::move(call)};
}

void warmUp(const std::vector<std::string>& argv, const std::string& dir) {
  sync();
  timeOnce({"warm-up", argv, {}}, dir);
}

void takeTurns(std::vector<Timed>& commands, const std::string& dir, int runs) {
  for (int i = 0; i < runs; ++i) {
    for (Timed& command : commands) command.times.push_back(timeOnce(command, dir));
  }
}

double best(std::vector<double> times) { return *std::min_element(times.begin(), times.end()); }

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double medianOf(const std::vector<Timed>& commands, const std::string& name) {
  for (const Timed& command : commands) {
    if (command.name == name) return median(command.times);
  }
  return 0;
}

void report(const std::string& title, double mib, const std::vector<Timed>& commands) {
  std::printf("\n%s: %.0f MiB, %zu runs each, taking turns\n", title.c_str(), mib,
              commands[0].times.size());
  std::printf("           best     median   MiB/s (best)\n");
  for (const Timed& command : commands) {
    std::printf("%-7s: %7.3f s  %7.3f s  %6.0f\n", command.name.c_str(), best(command.times),
                median(command.times), mib / best(command.times));
  }
  const Timed& first = commands[0];
  for (size_t i = 1; i < commands.size(); ++i) {
    std::printf("%s / %-7s: %.2f best, %.2f median\n", first.name.c_str(),
                commands[i].name.c_str(), best(first.times) / best(commands[i].times),
                median(first.times) / median(commands[i].times));
  }
}
