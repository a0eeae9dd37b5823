// Commands timed in turns: programs run as child processes and routines of
// the benchmark itself, their wall times and the report of a comparison.
#ifndef FWVER_BENCH_TIMED_TURNS_H_
#define FWVER_BENCH_TIMED_TURNS_H_

#include <functional>
#include <string>
#include <vector>

// One command of a comparison: a program (`argv`, with the settings it adds
// to the environment) or, when `call` is set, a routine run in this
// process; and its wall times, in seconds.
struct Timed {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> times;
  std::vector<std::string> environment = {};
  std::function<void()> call = {};
};

// A command that runs `call` in this process.
Timed inProcess(const std::string& name, std::function<void()> call);

// Gets the files that `cat` (as `argv`) names ready to be read from memory:
// the images just written are first written out, so that the disk's
// writing does not fall on the first command timed, then read once.
void warmUp(const std::vector<std::string>& argv, const std::string& dir);

// Runs the commands in turn in `dir`, `runs` times each, so that a slow
// spell of the machine falls on all of them alike.
void takeTurns(std::vector<Timed>& commands, const std::string& dir, int runs);

double best(std::vector<double> times);

double median(std::vector<double> times);

// The median time of the command called `name` among `commands`, 0 when
// none is.
double medianOf(const std::vector<Timed>& commands, const std::string& name);

// Prints each command's best and median, and the first command's ratios to
// each of the others.
void report(const std::string& title, double mib, const std::vector<Timed>& commands);

#endif  // FWVER_BENCH_TIMED_TURNS_H_
