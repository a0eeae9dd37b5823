// The real disk on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/disk.h"

namespace {

// The system's message for `error`, as a phrase.
std::string errorText(int error) {
  if (error == EMFILE || error == ENFILE) return kTooManyOpenFiles;
  return asPhrase(std::strerror(error));
}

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
      // A read that comes back short at the size the file had at its open
      // found the end: no second read to confirm it.
      if (done < size && offset + done >= size_) break;
    }
    return static_cast<int64_t>(done);
  }

  uint64_t size() const override { return size_; }

  uint64_t dataFrom(uint64_t offset) override {
#ifdef SEEK_DATA
    const off_t data = lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (data > static_cast<off_t>(offset) && static_cast<uint64_t>(data) <= size_) {
      return static_cast<uint64_t>(data);
    }
    // No data after `offset`: a hole to the end, unless the file shrank,
    // which its reads then tell.
    if (data < 0 && errno == ENXIO) {
      const off_t end = lseek(fd_, 0, SEEK_END);
      if (end >= 0 && static_cast<uint64_t>(end) >= size_ && offset < size_) return size_;
    }
#endif
    return offset;
  }

 private:
  int fd_;
  uint64_t size_;
};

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

  bool findsNamesAsGiven() const override { return true; }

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
