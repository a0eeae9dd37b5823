// On POSIX there is no module handle to take and nothing to start.
#include "platform/start_up.h"

namespace {

class PosixStartUp : public StartUp {
 public:
  bool takeModuleHandle() override { return true; }
  bool startFramework() override { return true; }
};

}  // namespace

std::unique_ptr<StartUp> makeRealStartUp() {
  return std::make_unique<PosixStartUp>();
}
