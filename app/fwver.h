// The whole run of the tool, on whatever platform it is given.
#ifndef FWVER_APP_FWVER_H_
#define FWVER_APP_FWVER_H_

#include <string>
#include <vector>

struct Platform;

// Starts up, examines the files that `args` name (args[0] is the program's
// name; with nothing after it, every ".srec" and then every ".sbin" file of
// the current directory), writes the report and returns the exit code.
int runFwver(const std::vector<std::string>& args, Platform& platform);

// The line on standard error of a run that an exception other than
// std::bad_alloc ended: a fault of fwver's own, told as what it is,
// "fwver: internal error: WHAT".
std::string internalErrorLine(const char* what);

#endif  // FWVER_APP_FWVER_H_
