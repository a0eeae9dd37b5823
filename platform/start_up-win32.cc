// On Windows: the process's module handle, an error mode under which a
// failing file access fails quietly instead of showing a dialog box, and
// standard streams that show UTF-8 on a console.
#include <windows.h>

#include "platform/console-win32.h"
#include "platform/start_up.h"

#ifdef __MINGW32__
// Every pattern must reach the tool as typed: the tool expands wildcards
// itself, so the C run-time start-up must not.
extern "C" {
int _dowildcard = 0;
}
#endif

namespace {

class Win32StartUp : public StartUp {
 public:
  bool takeModuleHandle() override { return GetModuleHandleW(nullptr) != nullptr; }
  bool startFramework() override {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    writeUtf8ToConsoles();
    return true;
  }
};

}  // namespace

std::unique_ptr<StartUp> makeRealStartUp() {
  return std::make_unique<Win32StartUp>();
}
