/*
 * Keeps a whole file tree in one sorted map from full path to entry, and answers opens, listings
 * and look-ups from it. The add calls build the tree, and the fault calls set what later reads and
 * listings report. An open file refers to its entry and counts itself in the disk's counter, so
 * the disk must outlive its files. Standard input is an entry of its own, outside the map.
 */
#include "platform/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <limits>

class MemoryDisk::MemoryFile : public File {
 public:
  MemoryFile(const Entry& entry, std::atomic<int>* openFiles)
      : entry_(entry), openFiles_(openFiles) {
    ++*openFiles_;
  }
  ~MemoryFile() override { --*openFiles_; }

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    // The range asked for decides, not the bytes there are: with failAt 8, a read of 4 bytes at
    // offset 4 passes, while one of 8 bytes there fails whole, with nothing copied.
    if (offset + size > entry_.failAt) {
      failed_ = true;
      return -1;
    }
    if (offset >= entry_.content.size()) return 0;
    const size_t n = std::min<uint64_t>(size, entry_.content.size() - offset);
    std::memcpy(buffer, entry_.content.data() + offset, n);
    return static_cast<int64_t>(n);
  }

  uint64_t size() const override { return entry_.content.size(); }

  // A failing file fails as a disk's bad sector does.
  std::string readFailure() const override { return failed_ ? "input/output error" : ""; }

 private:
  // Not a copy: the map leaves its elements in place when others are added, but adding the same
  // path again changes what an open file reads.
  const Entry& entry_;
  std::atomic<int>* openFiles_;
  std::atomic<bool> failed_{false};
};

void MemoryDisk::add(const std::string& path, Entry entry) {
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    // An entry already there stays as it is. "a/b/c" brings in "a" and "a/b".
    entries_.insert({path.substr(0, slash), {Kind::kDirectory, "", 0}});
  }
  entries_[path] = std::move(entry);
}

void MemoryDisk::addFile(const std::string& path, std::string content) {
  // No 64-bit sum exceeds this limit, so readAt never fails such a file.
  add(path, {Kind::kFile, std::move(content),
             std::numeric_limits<uint64_t>::max()});
}

void MemoryDisk::addFailingFile(const std::string& path, std::string content,
                                uint64_t failAt) {
  add(path, {Kind::kFile, std::move(content), failAt});
}

void MemoryDisk::addDirectory(const std::string& path) {
  add(path, {Kind::kDirectory, "", 0});
}

void MemoryDisk::addUnreadable(const std::string& path) {
  add(path, {Kind::kUnreadable, "", 0});
}

std::unique_ptr<File> MemoryDisk::openForRead(const std::string& name,
                                              std::string* error) {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return refuseOpen(error, "no such file");
  if (it->second.kind == Kind::kDirectory) return refuseOpen(error, "is a directory");
  if (it->second.kind != Kind::kFile) return refuseOpen(error, "permission denied");
  return std::make_unique<MemoryFile>(it->second, &openFiles_);
}

void MemoryDisk::failListing(const std::string& directory, size_t entries,
                             std::string error) {
  listingFaults_[directory] = {entries, std::move(error)};
}

DirectoryListing MemoryDisk::listDirectory(const std::string& directory) {
  DirectoryListing listing;
  std::string prefix = directory;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  if (!prefix.empty()) {
    // Directories are stored without a closing slash. The root has no entry to check and is never
    // missing.
    const auto dir = entries_.find(prefix.substr(0, prefix.size() - 1));
    if (dir == entries_.end() || dir->second.kind != Kind::kDirectory) {
      listing.status = DirectoryListing::Status::kMissing;
      return listing;
    }
  }
  for (const auto& [path, entry] : entries_) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = path.substr(prefix.size());
    // Direct children only: under "a/", the path "a/b/c" leaves "b/c" and is passed over, while
    // "a/b" gives "b".
    if (!rest.empty() && rest.find('/') == std::string::npos) {
      listing.names.push_back(rest);
    }
  }
  // A real directory gives its entries in no useful order.
  std::reverse(listing.names.begin(), listing.names.end());
  // The key is the text as given, so "a" and "a/" differ here.
  const auto fault = listingFaults_.find(directory);
  if (fault != listingFaults_.end()) {
    listing.status = DirectoryListing::Status::kFailed;
    listing.error = fault->second.error;
    // Cut after the reversal: of a, b and c with 2 entries, c and b remain.
    if (listing.names.size() > fault->second.entries) {
      listing.names.resize(fault->second.entries);
    }
  }
  return listing;
}

std::optional<std::string> MemoryDisk::findEntry(const std::string& directory,
                                                 const std::string& name) {
  // Joined as they stand, so `directory` must be empty or end in '/'.
  if (entries_.count(directory + name) == 0) return std::nullopt;
  return name;
}

void MemoryDisk::setStandardInput(std::string content) {
  standardInput_ = Entry{Kind::kFile, std::move(content), std::numeric_limits<uint64_t>::max()};
}

void MemoryDisk::failStandardInput(std::string error) {
  standardInput_ = Entry{Kind::kUnreadable, "", 0};
  standardInputError_ = std::move(error);
}

StandardInput MemoryDisk::openStandardInput() {
  // Refused opens count too.
  ++standardInputOpens_;
  // A pipe gives its bytes once: a second open finds it at its end.
  if (standardInputOpens_ > 1 && standardInput_) standardInput_->content.clear();
  if (!standardInput_) return Disk::openStandardInput();
  StandardInput input;
  if (standardInput_->kind != Kind::kFile) {
    input.readFailed = true;
    input.error = standardInputError_;
    return input;
  }
  input.file = std::make_unique<MemoryFile>(*standardInput_, &openFiles_);
  return input;
}
