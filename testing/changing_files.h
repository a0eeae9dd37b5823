// Files that a writer changes while a reading reads them, for the tests of
// the text readers: rewritten between reads, or cut at a chosen read.
#ifndef FWVER_TESTING_CHANGING_FILES_H_
#define FWVER_TESTING_CHANGING_FILES_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "platform/disk.h"

// A file that a writer rewrites between any two reads, each read giving
// one of two contents of one size, in turn; safe for read threads.
class FlippingFile : public File {
 public:
  FlippingFile(std::string first, std::string second)
      : contents_{std::move(first), std::move(second)} {}

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override;
  uint64_t size() const override { return contents_[0].size(); }

 private:
  const std::string contents_[2];
  std::atomic<unsigned> reads_{0};
};

// A file that a writer cuts to `cutTo` bytes just before the first read
// that starts at `readFrom`, and that stays cut; with kFails instead, that
// read fails. Safe for read threads.
class CuttingFile : public File {
 public:
  static constexpr uint64_t kFails = UINT64_MAX;

  CuttingFile(std::string content, uint64_t readFrom, uint64_t cutTo)
      : size_(content.size()), content_(std::move(content)), readFrom_(readFrom),
        cutTo_(cutTo) {}

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override;
  uint64_t size() const override { return size_; }

  // Whether the read from `readFrom` came.
  bool struck() const;

 private:
  const uint64_t size_;  // at the open
  mutable std::mutex mutex_;
  std::string content_;
  const uint64_t readFrom_;
  const uint64_t cutTo_;
  bool struck_ = false;
};

#endif  // FWVER_TESTING_CHANGING_FILES_H_
