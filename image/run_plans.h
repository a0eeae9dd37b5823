// The locations of a run and what the readers make of them once: each
// format's scan plan is made on first use and kept for the run, shared by
// the threads that read its files.
#ifndef FWVER_IMAGE_RUN_PLANS_H_
#define FWVER_IMAGE_RUN_PLANS_H_

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "version/version_locations.h"

class RunPlans {
 public:
  explicit RunPlans(LocationSet locations) : locations_(std::move(locations)) {}
  RunPlans(const RunPlans&) = delete;
  RunPlans& operator=(const RunPlans&) = delete;

  const LocationSet& locations() const { return locations_; }

  // The plan that `make` makes of the locations: made on the first call
  // with `make`, by one thread, and the same plan for every call after.
  template <typename Plan>
  const Plan& plan(Plan (*make)(const LocationSet&)) const {
    const void* const key = reinterpret_cast<const void*>(make);
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Made& made : made_) {
      if (made.key == key) return *static_cast<const Plan*>(made.plan.get());
    }
    std::shared_ptr<const Plan> plan = std::make_shared<const Plan>(make(locations_));
    made_.push_back({key, plan});
    return *plan;
  }

 private:
  struct Made {
    const void* key;
    std::shared_ptr<const void> plan;
  };
  const LocationSet locations_;
  mutable std::mutex mutex_;
  mutable std::vector<Made> made_;
};

#endif  // FWVER_IMAGE_RUN_PLANS_H_
