// The real disk on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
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

// Why a call failed with `code`, in a user's words.
std::string errorText(int code) {
  switch (code) {
    case ENOENT: return "no such file";
    case EACCES: case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    case ENAMETOOLONG: return "name too long";
    default: break;
  }
  std::string text = std::strerror(code);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Sets `*error`, when there is one to set, and gives null.
std::unique_ptr<File> refuse(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return nullptr;
}

class PosixDisk : public Disk {
 public:
  using Disk::openForRead;

  std::unique_ptr<File> openForRead(const std::string& name,
                                    std::string* error) override {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
    // file is refused below unless it is regular, where the flag is inert.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(error, errorText(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
      const int code = errno;
      close(fd);
      return refuse(error, errorText(code));
    }
    if (!S_ISREG(st.st_mode)) {
      close(fd);
      return refuse(error, S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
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
