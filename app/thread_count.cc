#include "app/thread_count.h"

#include <algorithm>
#include <cstring>

#include "image/printable_text.h"

namespace {

// The longest part of a setting that the warning shows.
constexpr size_t kShownSetting = 40;

// The number that `setting` spells in decimal digits alone, when it is one
// from 1 to kMostThreadSetting; else 0.
unsigned settingValue(const char* setting) {
  if (setting == nullptr || *setting == '\0') return 0;
  unsigned value = 0;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > kMostThreadSetting) return 0;
  }
  return value;
}

}  // namespace

unsigned threadCount(const char* setting, unsigned cpus) {
  if (const unsigned threads = settingValue(setting)) return std::min(threads, kMostThreads);
  return std::clamp(cpus, 1u, kMostThreads);
}

std::string threadSettingWarning(const char* setting, unsigned threads) {
  if (setting == nullptr || settingValue(setting) != 0) return "";
  const size_t length = std::strlen(setting);
  const std::string shown =
      printableText(std::string_view(setting, std::min(length, kShownSetting))) +
      (length > kShownSetting ? "..." : "");
  return "fwver: FWVER_THREADS=" + shown + " is not a number from 1 to " +
         std::to_string(kMostThreadSetting) + "; using " + std::to_string(threads) +
         (threads == 1 ? " thread" : " threads");
}
