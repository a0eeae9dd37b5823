// A directory of a test's own under the system's temporary directory,
// removed with everything in it when the test is done with it.
#ifndef FWVER_TESTING_SCRATCH_DIR_H_
#define FWVER_TESTING_SCRATCH_DIR_H_

#include <string>

class ScratchDir {
 public:
  // A new, empty directory; throws std::runtime_error when none can be made.
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Its path, without a trailing slash.
  const std::string& path() const { return path_; }
  // The path of `name` in it.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to the file `name` in it (its directories made first).
  void write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

#endif  // FWVER_TESTING_SCRATCH_DIR_H_
