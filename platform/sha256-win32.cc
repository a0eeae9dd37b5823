/*
 * Hashes through Windows' CNG, whose calls report failure as a negative status. A State holds an
 * open algorithm provider and one hash made from it; update feeds that hash and finish ends it.
 * The hash is created without the reusable flag, so an object yields one digest.
 */
#include "platform/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <new>
#include <stdexcept>

std::string sha256Unavailable() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) {
    return "the system's CNG has no SHA-256";
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return "";
}

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) <
      0) {
    throw std::runtime_error("CNG has no SHA-256");
  }
  if (BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) < 0) {
    // A constructor that throws runs no destructor, so the provider is closed here.
    BCryptCloseAlgorithmProvider(state_->algorithm, 0);
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() {
  // The hash goes before the provider it was made from.
  BCryptDestroyHash(state_->hash);
  BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::update(const void* data, size_t size) {
  const UCHAR* in = static_cast<const UCHAR*>(data);
  // 2.5 GiB goes in as 1, 1 and 0.5 GiB; size 0 makes no call.
  while (size > 0) {
    // CNG takes at most 4 GiB - 1 at a call.
    const ULONG count = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    if (BCryptHashData(state_->hash, const_cast<UCHAR*>(in), count, 0) < 0) {
      throw std::runtime_error("CNG failed to hash");
    }
    in += count;
    size -= count;
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  if (BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0) < 0) {
    throw std::runtime_error("CNG failed to end a hash");
  }
  return digest;
}
