/*
 * Gives the disks their common parts: how an open is refused, and how a system's message is
 * trimmed to fit a sentence.
 */
#include "platform/disk.h"

#include <cctype>

std::unique_ptr<File> refuseOpen(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return nullptr;
}

StandardInput Disk::openStandardInput() {
  StandardInput input;
  // readFailed stays false: nothing was read here, so nothing failed.
  input.error = "no standard input";
  return input;
}

std::string asPhrase(std::string message) {
  while (!message.empty() && std::string_view("\r\n .").find(message.back()) !=
                                 std::string_view::npos) {
    message.pop_back();
  }
  // A message of nothing but stops and spaces is empty by now.
  if (!message.empty()) {
    message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  }
  return message;
}
