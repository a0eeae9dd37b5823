// The SHA-256 of bytes given a piece at a time, computed by the system's
// cryptography: OpenSSL's libcrypto, loaded on the first hash, or
// Windows' CNG.
#ifndef FWVER_PLATFORM_SHA256_H_
#define FWVER_PLATFORM_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  // Throws std::bad_alloc when the library has no memory for a hash, and
  // std::runtime_error when it has no SHA-256.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Hashes `size` bytes at `data` after those given before.
  void update(const void* data, size_t size);
  // The digest of every byte given; nothing may be given after it.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Why no hash can be made here, in a user's words ("libcrypto.so.3
// (OpenSSL's libcrypto) cannot be loaded"); "" when one can.
std::string sha256Unavailable();

// `digest` in lower-case hex, as sha256sum writes it.
std::string digestText(const Sha256Digest& digest);

#endif  // FWVER_PLATFORM_SHA256_H_
