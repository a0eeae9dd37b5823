// Bytes a reading decodes and must keep to read again: the first in
// memory, the rest, past a bound, in a scratch file of the disk's, so that
// a large image of text keeps memory to that bound.
#ifndef FWVER_IMAGE_KEPT_BYTES_H_
#define FWVER_IMAGE_KEPT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Disk;
class ScratchFile;

class KeptBytes {
 public:
  // The most bytes kept in memory before the rest go to a scratch file.
  static constexpr size_t kInMemory = size_t{8} << 20;

  // Without a disk, or where it makes no scratch file, every byte is kept
  // in memory.
  explicit KeptBytes(Disk* disk = nullptr, size_t inMemory = kInMemory);
  ~KeptBytes();
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;

  // The bytes kept so far: the offset the next append starts at.
  uint64_t size() const { return size_; }
  // Keeps `size` bytes at `data` after the others; false when the scratch
  // file's write failed (nothing after that is kept).
  bool append(const uint8_t* data, size_t size);
  // Copies the `size` kept bytes at `offset` into `buffer`; false when they
  // are not all kept or the scratch file's read failed. A read changes
  // nothing: several threads may read at once, while none appends.
  bool readAt(uint64_t offset, uint8_t* buffer, size_t size);
  // Writes the bytes that wait for the scratch file; false when that fails.
  bool seal() { return flush(); }
  // Forgets every byte.
  void clear();

 private:
  // Writes the bytes waiting for the scratch file; false when that fails.
  bool flush();

  Disk* const disk_;
  const size_t inMemory_;
  std::vector<uint8_t> memory_;          // offsets [0, memory_.size())
  std::unique_ptr<ScratchFile> scratch_;  // the rest, from memory_.size() on
  std::vector<uint8_t> pending_;         // the scratch file's next bytes
  uint64_t written_ = 0;                 // bytes in the scratch file
  uint64_t size_ = 0;
  bool failed_ = false;
  bool unmade_ = false;  // the disk made no scratch file when asked
};

#endif  // FWVER_IMAGE_KEPT_BYTES_H_
