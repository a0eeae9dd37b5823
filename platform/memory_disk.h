// A disk held in memory, for tests: files, directories and injected faults.
#ifndef FWVER_PLATFORM_MEMORY_DISK_H_
#define FWVER_PLATFORM_MEMORY_DISK_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/disk.h"

// Paths use '/' and are relative to a current directory that is the root.
class MemoryDisk : public Disk {
 public:
  // Adds a regular file; its directories come into being with it.
  void addFile(const std::string& path, std::string content);
  // Adds a regular file whose reads fail from byte `failAt` on.
  void addFailingFile(const std::string& path, std::string content,
                      uint64_t failAt);
  // Adds a directory.
  void addDirectory(const std::string& path);
  // Adds an entry that lists and exists but cannot be opened.
  void addUnreadable(const std::string& path);
  // Makes each listing of `directory` ("" for the current one) fail with
  // `error` once `entries` names have been read (0: it cannot be listed).
  void failListing(const std::string& directory, size_t entries,
                   std::string error);

  // Makes `content` what standard input holds, read from its pipe once.
  void setStandardInput(std::string content);
  // Makes reading standard input fail with `error`, as a pipe's read may.
  void failStandardInput(std::string error);
  // How many times standard input was opened.
  int standardInputOpens() const { return standardInputOpens_; }

  // How many files have been opened and are still open.
  int openFiles() const { return openFiles_; }

  using Disk::openForRead;
  std::unique_ptr<File> openForRead(const std::string& name,
                                    std::string* error) override;
  DirectoryListing listDirectory(const std::string& directory) override;
  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override;
  StandardInput openStandardInput() override;

 private:
  enum class Kind { kFile, kDirectory, kUnreadable };
  struct Entry {
    Kind kind;
    std::string content;
    uint64_t failAt;
  };
  struct ListingFault {
    size_t entries;
    std::string error;
  };
  class MemoryFile;

  void add(const std::string& path, Entry entry);

  std::map<std::string, Entry> entries_;
  std::map<std::string, ListingFault> listingFaults_;
  std::atomic<int> openFiles_{0};  // files are opened on the run's threads
  std::optional<Entry> standardInput_;  // none: there is no standard input
  std::string standardInputError_;      // when reading it fails
  int standardInputOpens_ = 0;
};

#endif  // FWVER_PLATFORM_MEMORY_DISK_H_
