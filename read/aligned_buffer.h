// A byte buffer that starts on a cache line. The operating system copies
// file data into such a buffer at full speed; into one that starts off a
// line, every store of the copy straddles two lines and it runs at half.
#ifndef FWVER_READ_ALIGNED_BUFFER_H_
#define FWVER_READ_ALIGNED_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

class AlignedBuffer {
 public:
  static constexpr size_t kAlignment = 64;

  // `size` bytes, zeroed when `zeroed`, else left as they come.
  AlignedBuffer(size_t size, bool zeroed)
      : storage_(zeroed ? new char[size + kAlignment]() : new char[size + kAlignment]),
        size_(size) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage_.get());
    data_ = storage_.get() + (kAlignment - address % kAlignment) % kAlignment;
  }

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_;
  size_t size_;
};

#endif  // FWVER_READ_ALIGNED_BUFFER_H_
