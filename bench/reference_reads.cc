#include "bench/reference_reads.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "bench/line_feeds.h"

namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr unsigned kMostThreads = 16;

// The error of the call that set errno, naming `what`.
std::system_error callFailed(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

// A file descriptor, closed when it goes.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

// Runs work(0) on this thread and work(1) to work(threads - 1) on threads
// of their own, waits for all and throws the first error of any.
void onThreads(unsigned threads, const std::function<void(unsigned)>& work) {
  std::vector<std::exception_ptr> errors(threads);
  const auto guarded = [&](unsigned t) {
    try {
      work(t);
    } catch (...) {
      errors[t] = std::current_exception();
    }
  };
  std::vector<std::thread> others;
  for (unsigned t = 1; t < threads; ++t) others.emplace_back(guarded, t);
  guarded(0);
  for (std::thread& other : others) other.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

// Fills `buffer` with up to `size` bytes of `fd` from `offset`, less only
// at the file's end; returns how many it read.
size_t preadFully(int fd, char* buffer, size_t size, off_t offset, const std::string& path) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw callFailed("pread " + path);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// Reads the open file `fd` (called `name`) from where it stands to its
// end, through `buffer`; returns how many bytes it read.
uint64_t readToEnd(int fd, char* buffer, size_t size, const std::string& name) {
  uint64_t total = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw callFailed("read " + name);
    if (n == 0) return total;
    total += static_cast<uint64_t>(n);
  }
}

}  // namespace

unsigned usableThreads() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
  return std::clamp(static_cast<unsigned>(CPU_COUNT(&usable)), 1u, kMostThreads);
}

uint64_t readBlocksCountingLines(const std::string& path, unsigned threads) {
  const OpenFile file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat status;
  if (file.fd < 0 || fstat(file.fd, &status) != 0) throw callFailed("open " + path);
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  std::vector<uint64_t> lineFeeds(threads);
  onThreads(threads, [&](unsigned t) {
    const std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(4096, kBlockBytes)), &std::free);
    if (!buffer) throw std::bad_alloc();
    uint64_t counted = 0;
    for (uint64_t at = t * kBlockBytes; at < size; at += uint64_t{threads} * kBlockBytes) {
      const size_t got =
          preadFully(file.fd, buffer.get(), kBlockBytes, static_cast<off_t>(at), path);
      counted += countLineFeeds(buffer.get(), got);
      if (got < kBlockBytes) break;
    }
    lineFeeds[t] = counted;
  });
  uint64_t total = 0;
  for (const uint64_t count : lineFeeds) total += count;
  return total;
}

uint64_t readWholeFiles(const std::string& dir, const std::vector<std::string>& names,
                        unsigned threads) {
  const OpenFile directory{open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (directory.fd < 0) throw callFailed("open " + dir);
  std::atomic<size_t> next{0};
  std::vector<uint64_t> bytes(threads);
  onThreads(threads, [&](unsigned t) {
    std::vector<char> buffer(64 << 10);
    uint64_t got = 0;
    for (size_t i = next++; i < names.size(); i = next++) {
      const OpenFile file{openat(directory.fd, names[i].c_str(), O_RDONLY | O_CLOEXEC)};
      if (file.fd < 0) throw callFailed("open " + names[i]);
      got += readToEnd(file.fd, buffer.data(), buffer.size(), names[i]);
    }
    bytes[t] = got;
  });
  uint64_t total = 0;
  for (const uint64_t count : bytes) total += count;
  return total;
}
