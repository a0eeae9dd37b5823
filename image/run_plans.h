// The locations of a run and what the readers make of them once: each
// format's scan plan is made on first use and kept for the run, shared by
// the threads that read its files.
#ifndef FWVER_IMAGE_RUN_PLANS_H_
#define FWVER_IMAGE_RUN_PLANS_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "version/version_locations.h"

class RunPlans {
 public:
  explicit RunPlans(LocationSet locations) : locations_(std::move(locations)) {}
  RunPlans(const RunPlans&) = delete;
  RunPlans& operator=(const RunPlans&) = delete;

  const LocationSet& locations() const { return locations_; }

  // The plan that `make` makes of the locations: made on the first call
  // with `make`, by one thread, and the same plan for every call after. A
  // plan made is found without the lock, so that thousands of small files
  // read at once do not queue on it.
  template <typename Plan>
  const Plan& plan(Plan (*make)(const LocationSet&)) const {
    const void* const key = reinterpret_cast<const void*>(make);
    for (const Made& made : made_) {
      if (made.key.load(std::memory_order_acquire) == key) {
        return *static_cast<const Plan*>(made.plan.get());
      }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    for (Made& made : made_) {
      const void* const held = made.key.load(std::memory_order_relaxed);
      if (held == key) return *static_cast<const Plan*>(made.plan.get());
      if (held != nullptr) continue;
      made.plan = std::make_shared<const Plan>(make(locations_));
      made.key.store(key, std::memory_order_release);
      return *static_cast<const Plan*>(made.plan.get());
    }
    throw std::logic_error("more kinds of scan plan than RunPlans holds");
  }

 private:
  // One plan, once its key is set; the key is set last.
  struct Made {
    std::atomic<const void*> key{nullptr};
    std::shared_ptr<const void> plan;
  };
  static constexpr size_t kKinds = 8;  // formats with a plan of their own
  const LocationSet locations_;
  mutable std::mutex mutex_;
  mutable Made made_[kKinds];
};

#endif  // FWVER_IMAGE_RUN_PLANS_H_
