// One forward pass over a DFU file that carries the suffix's CRC over
// every byte it reads and hands out views of those same bytes: a walk that
// reads the file through it reads only bytes that the CRC covers, so that a
// file rewritten meanwhile cannot give a version that its CRC does not
// vouch for.
#ifndef FWVER_IMAGE_DFUSE_DFU_CRC_PASS_H_
#define FWVER_IMAGE_DFUSE_DFU_CRC_PASS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "read/read_end.h"

class File;

class DfuCrcPass {
 public:
  // The largest view; a version field and the bytes before it never reach
  // further.
  static constexpr size_t kMostView = 128 * 1024;

  // A pass over the `file->size()` bytes that `file` had at its open, at
  // least the suffix's 16.
  explicit DfuCrcPass(File& file);

  // Points `*at` at the `size` bytes at `offset` (size <= kMostView, within
  // the file's size), reading and carrying the CRC on up to them; offsets
  // only move forward. None when they are there; else kError when a read
  // failed, kShrank when one fell short.
  std::optional<ReadEnd> view(uint64_t offset, size_t size, const uint8_t** at);

  // Reads on to the file's end; none when all its bytes were read.
  std::optional<ReadEnd> finish();

  // Once finished: the CRC of every byte but the last four, and the CRC
  // that those four store.
  uint32_t crc() const { return crc_; }
  uint32_t stored() const;

  // The file offset just past the bytes the last read asked for.
  uint64_t readTo() const { return readTo_; }

 private:
  // Reads the file's next bytes after the buffer's into it, as many as it
  // holds; none when they came.
  std::optional<ReadEnd> readOn();
  // Empties the buffer and reads on, passing the bytes up to `offset`.
  std::optional<ReadEnd> passTo(uint64_t offset);

  File& file_;
  const uint64_t length_;  // the file's size at its open
  const size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t start_ = 0;  // file offset of buffer_[0]
  size_t held_ = 0;     // bytes in buffer_, all of them carried into crc_
  uint32_t crc_;
  uint8_t last_[4] = {};  // the file's last four bytes, as the pass read them
  uint64_t readTo_ = 0;
};

#endif  // FWVER_IMAGE_DFUSE_DFU_CRC_PASS_H_
