// The real disk on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/disk.h"

namespace {

// A regular file read with pread, so reads at any offset need no seek.
class PosixFile : public File {
 public:
  PosixFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override { close(fd_); }

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pread(fd_, out + done, size - done,
                              static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }

  uint64_t size() const override { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

class PosixDisk : public Disk {
 public:
  std::unique_ptr<File> openForRead(const std::string& name) override {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
    // file is refused below unless it is regular, where the flag is inert.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd, static_cast<uint64_t>(st.st_size));
  }

  std::vector<std::string> listDirectory(const std::string& directory) override {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(directory.empty() ? "." : directory, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      names.push_back(it->path().filename().string());
    }
    return names;
  }

  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override {
    std::error_code error;
    if (!std::filesystem::exists(
            std::filesystem::symlink_status(directory + name, error))) {
      return std::nullopt;
    }
    return name;
  }
};

}  // namespace

std::unique_ptr<Disk> makeRealDisk() { return std::make_unique<PosixDisk>(); }
