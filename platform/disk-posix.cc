// The real disk on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/disk.h"

namespace {

// The system's message for `error`, as a phrase.
std::string errorText(int error) {
  if (error == EMFILE || error == ENFILE) return kTooManyOpenFiles;
  return asPhrase(std::strerror(error));
}

// A regular file read with pread, so reads at any offset need no seek: the
// bytes from `start` on of the file that `fd` opens, which it closes.
class PosixFile : public File {
 public:
  PosixFile(int fd, uint64_t size, uint64_t start = 0) : fd_(fd), size_(size), start_(start) {}
  ~PosixFile() override { close(fd_); }

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pread(fd_, out + done, size - done,
                              static_cast<off_t>(start_ + offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int none = 0;
        firstError_.compare_exchange_strong(none, errno);
        return -1;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
      // A read that comes back short at the size the file had at its open
      // found the end: no second read to confirm it.
      if (done < size && offset + done >= size_) break;
    }
    return static_cast<int64_t>(done);
  }

  uint64_t size() const override { return size_; }

  std::string readFailure() const override {
    const int error = firstError_.load();
    return error == 0 ? "" : errorText(error);
  }

  uint64_t dataFrom(uint64_t offset) override {
#ifdef SEEK_DATA
    const uint64_t at = start_ + offset;
    const off_t data = lseek(fd_, static_cast<off_t>(at), SEEK_DATA);
    if (data > static_cast<off_t>(at) && static_cast<uint64_t>(data) <= start_ + size_) {
      return static_cast<uint64_t>(data) - start_;
    }
    // No data after `offset`: a hole to the end, unless the file shrank,
    // which its reads then tell.
    if (data < 0 && errno == ENXIO) {
      const off_t end = lseek(fd_, 0, SEEK_END);
      if (end >= 0 && static_cast<uint64_t>(end) >= start_ + size_ && offset < size_) {
        return size_;
      }
    }
#endif
    return offset;
  }

 private:
  int fd_;
  uint64_t size_;
  uint64_t start_;
  std::atomic<int> firstError_{0};  // errno of the first read that failed
};

// The bytes that a pipe's copy reads and writes at a time.
constexpr size_t kCopyBlock = 256 * 1024;

// A new file open for reading and writing that no directory lists, in
// $TMPDIR or /tmp: gone once it is closed. -1 when none can be made, with
// errno set.
int unlinkedTemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  const std::string directory = dir != nullptr && *dir != '\0' ? dir : "/tmp";
#ifdef O_TMPFILE
  const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string name = directory + "/fwver-XXXXXX";
  const int made = mkstemp(&name[0]);
  if (made < 0) return -1;
  unlink(name.c_str());
  fcntl(made, F_SETFD, FD_CLOEXEC);
  return made;
}

// Reads up to `size` bytes of descriptor `fd`, waiting for them where it
// does not block; as read() returns.
ssize_t readWaiting(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EAGAIN) {
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
    pollfd wait = {fd, POLLIN, 0};
    poll(&wait, 1, -1);
  }
}

// Writes the `size` bytes at `data` to `fd`; false with errno when that fails.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies what `from` holds up to its end into `to`, through the
// kCopyBlock bytes at `block`: the bytes copied, or -1 with `*error` set
// when a read or a write fails.
int64_t copyToEnd(int from, int to, char* block, std::string* error) {
  int64_t copied = 0;
  for (;;) {
    const ssize_t n = readWaiting(from, block, kCopyBlock);
    if (n == 0) return copied;
    if (n < 0) {
      *error = "reading standard input failed: " + errorText(errno);
      return -1;
    }
    if (!writeAll(to, block, static_cast<size_t>(n))) {
      *error = "standard input cannot be held in a temporary file: " + errorText(errno);
      return -1;
    }
    copied += n;
  }
}

// A scratch file on an unlinked temporary file.
class PosixScratchFile : public ScratchFile {
 public:
  explicit PosixScratchFile(int fd) : fd_(fd) {}
  ~PosixScratchFile() override { close(fd_); }

  bool append(const void* data, size_t size) override {
    const char* in = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
      const ssize_t n = pwrite(fd_, in + done, size - done, static_cast<off_t>(end_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    end_ += size;
    return true;
  }

  bool readAt(uint64_t offset, void* buffer, size_t size) override {
    char* out = static_cast<char*>(buffer);
    for (size_t done = 0; done < size;) {
      const ssize_t n = pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  const int fd_;
  uint64_t end_ = 0;  // the bytes written
};

// Standard input that is no regular file, copied to its end into an
// unlinked temporary file.
StandardInput copiedStandardInput() {
  StandardInput input;
  const std::unique_ptr<char[]> block(new char[kCopyBlock]);
  const int fd = unlinkedTemporaryFile();
  if (fd < 0) {
    input.error = "standard input cannot be held in a temporary file: " + errorText(errno);
    return input;
  }
  const int64_t size = copyToEnd(0, fd, block.get(), &input.error);
  if (size < 0) {
    close(fd);
    input.readFailed = true;
    return input;
  }
  input.file = std::make_unique<PosixFile>(fd, static_cast<uint64_t>(size));
  return input;
}

class PosixDisk : public Disk {
 public:
  using Disk::openForRead;

  std::unique_ptr<File> openForRead(const std::string& name,
                                    std::string* error) override {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
    // file is refused below unless it is regular, where the flag is inert.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuseOpen(error, errorText(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
      const int code = errno;
      close(fd);
      return refuseOpen(error, errorText(code));
    }
    if (!S_ISREG(st.st_mode)) {
      close(fd);
      return refuseOpen(error, S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
    }
    return std::make_unique<PosixFile>(fd, static_cast<uint64_t>(st.st_size));
  }

  DirectoryListing listDirectory(const std::string& directory) override {
    DirectoryListing listing;
    DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
    if (stream == nullptr) {
      if (errno == ENOENT || errno == ENOTDIR) {
        listing.status = DirectoryListing::Status::kMissing;
      } else {
        fail(errno, &listing);
      }
      return listing;
    }
    // Closes the stream on every way out, a failed allocation included.
    std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, closedir);
    readEntries(stream, &listing);
    if (closedir(closer.release()) != 0 &&
        listing.status == DirectoryListing::Status::kOk) {
      fail(errno, &listing);
    }
    return listing;
  }

  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override {
    // Only a name that is not there is left out; any other failure of the
    // look-up (a name too long, a directory that may not be searched)
    // leaves the entry to the open, which then fails visibly.
    const std::string path = directory + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      return std::nullopt;
    }
    return name;
  }

  StandardInput openStandardInput() override {
    StandardInput input;
    struct stat st;
    if (fstat(0, &st) != 0) {
      input.error = errno == EBADF ? "no standard input" : errorText(errno);
      return input;
    }
    if (!S_ISREG(st.st_mode)) return copiedStandardInput();
    // A file of its own, so that closing it leaves descriptor 0 alone.
    const int fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      input.error = errorText(errno);
      return input;
    }
    const off_t position = lseek(fd, 0, SEEK_CUR);
    const uint64_t start = position > 0 ? static_cast<uint64_t>(position) : 0;
    const uint64_t end = static_cast<uint64_t>(st.st_size);
    input.file = std::make_unique<PosixFile>(fd, end > start ? end - start : 0, start);
    return input;
  }
  bool findsNamesAsGiven() const override { return true; }
  std::unique_ptr<ScratchFile> makeScratchFile() override {
    const int fd = unlinkedTemporaryFile();
    if (fd < 0) return nullptr;
    return std::make_unique<PosixScratchFile>(fd);
  }

 private:
  // Marks `listing` failed for the system error `error`.
  static void fail(int error, DirectoryListing* listing) {
    listing->status = DirectoryListing::Status::kFailed;
    listing->error = errorText(error);
  }

  // Reads the entries of `stream` into `listing`, up to its end or the
  // first failure.
  static void readEntries(DIR* stream, DirectoryListing* listing) {
    for (;;) {
      errno = 0;  // readdir leaves errno alone at the end of the stream
      const dirent* entry = readdir(stream);
      if (entry == nullptr) {
        if (errno != 0) fail(errno, listing);
        return;
      }
      if (std::strcmp(entry->d_name, ".") != 0 &&
          std::strcmp(entry->d_name, "..") != 0) {
        listing->names.push_back(entry->d_name);
      }
    }
  }
};

}  // namespace

std::unique_ptr<Disk> makeRealDisk() { return std::make_unique<PosixDisk>(); }
