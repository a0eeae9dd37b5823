// The process's command-line arguments as the tool reads them.
#ifndef FWVER_PLATFORM_ARGUMENTS_H_
#define FWVER_PLATFORM_ARGUMENTS_H_

#include <string>
#include <vector>

// The arguments that `main` was given, the program's name first: on POSIX
// the bytes as they came; on Windows the wide command line in UTF-8
// (platform/utf16.h), so that a name outside the code page arrives whole.
std::vector<std::string> processArguments(int argc, char** argv);

#endif  // FWVER_PLATFORM_ARGUMENTS_H_
