// The process start-up steps that can fail before any file is examined.
#ifndef FWVER_PLATFORM_START_UP_H_
#define FWVER_PLATFORM_START_UP_H_

#include <memory>

class StartUp {
 public:
  virtual ~StartUp() = default;
  // Takes the process's own module handle; false when there is none.
  virtual bool takeModuleHandle() = 0;
  // Starts the process's run-time services; false when that fails.
  virtual bool startFramework() = 0;
};

// The start-up of the platform the tool runs on.
std::unique_ptr<StartUp> makeRealStartUp();

#endif  // FWVER_PLATFORM_START_UP_H_
