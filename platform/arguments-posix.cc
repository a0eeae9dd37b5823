// On POSIX the arguments are the bytes that main was given.
#include "platform/arguments.h"

std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
