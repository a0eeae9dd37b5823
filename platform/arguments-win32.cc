// On Windows the narrow arguments that main is given hold the command line
// in the ANSI code page, with '?' for every character outside it. The C
// run-time library splits the wide command line by the same rules, and
// still leaves wildcards as typed (the tool expands them itself).
#include "platform/arguments.h"
#include "platform/wide-win32.h"

namespace {

// What the C run-time library's splitting of the wide command line takes.
struct StartupInfo {
  int newMode;
};

}  // namespace

extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                              int expandWildcards, StartupInfo* startupInfo);

std::vector<std::string> processArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wideArgs = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo startupInfo = {0};
  if (__wgetmainargs(&count, &wideArgs, &environment, 0, &startupInfo) != 0 ||
      wideArgs == nullptr || count != argc) {
    // Without the wide split, the narrow arguments are all there is.
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) args.push_back(narrow(wideArgs[i]));
  return args;
}
