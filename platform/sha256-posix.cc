#include "platform/sha256.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/opensslv.h>

#include <mutex>
#include <new>
#include <stdexcept>

namespace {

#define FWVER_STRING(x) #x
#define FWVER_NAME_OF(major) "libcrypto.so." FWVER_STRING(major)
// The library that this build's headers are of; loaded on the first hash,
// so that a run that hashes nothing does not pay for loading it.
constexpr const char kLibcrypto[] = FWVER_NAME_OF(OPENSSL_VERSION_MAJOR);

// The functions of libcrypto that a hash calls.
struct Libcrypto {
  decltype(&EVP_MD_CTX_new) newContext = nullptr;
  decltype(&EVP_MD_CTX_free) freeContext = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_DigestInit_ex) init = nullptr;
  decltype(&EVP_DigestUpdate) update = nullptr;
  decltype(&EVP_DigestFinal_ex) final = nullptr;
  std::string error;  // why it could not be loaded; "" when it was
};

// Points `*function` at the symbol `name` of `library`; false when it has none.
template <typename Function>
bool bind(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

const Libcrypto& libcrypto() {
  static Libcrypto loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    void* const library = dlopen(kLibcrypto, RTLD_NOW | RTLD_LOCAL);
    const bool bound = library != nullptr && bind(library, "EVP_MD_CTX_new", &loaded.newContext) &&
                       bind(library, "EVP_MD_CTX_free", &loaded.freeContext) &&
                       bind(library, "EVP_sha256", &loaded.sha256) &&
                       bind(library, "EVP_DigestInit_ex", &loaded.init) &&
                       bind(library, "EVP_DigestUpdate", &loaded.update) &&
                       bind(library, "EVP_DigestFinal_ex", &loaded.final);
    int (*initialise)(uint64_t, const OPENSSL_INIT_SETTINGS*) = nullptr;
    // Its settings are its own: a configuration file (OPENSSL_CONF) that
    // takes SHA-256 away changes no digest of fwver's.
    if (!bound || !bind(library, "OPENSSL_init_crypto", &initialise) ||
        initialise(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1) {
      loaded.error = std::string(kLibcrypto) + " (OpenSSL's libcrypto) cannot be loaded";
      return;
    }
    // One hash of nothing, so that what the library sets up on its first
    // hash is set up here, on the thread that asks first.
    EVP_MD_CTX* const context = loaded.newContext();
    unsigned int size = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    const bool hashes = context != nullptr && loaded.init(context, loaded.sha256(), nullptr) == 1 &&
                        loaded.final(context, digest, &size) == 1 && size == 32;
    loaded.freeContext(context);
    if (!hashes) loaded.error = std::string(kLibcrypto) + " makes no SHA-256";
  });
  return loaded;
}

}  // namespace

std::string sha256Unavailable() { return libcrypto().error; }

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  const Libcrypto& crypto = libcrypto();
  if (!crypto.error.empty()) throw std::runtime_error(crypto.error);
  state_->context = crypto.newContext();
  if (state_->context == nullptr) throw std::bad_alloc();
  // The library made a hash before: now it can fail only for want of memory.
  if (crypto.init(state_->context, crypto.sha256(), nullptr) != 1) {
    crypto.freeContext(state_->context);
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() { libcrypto().freeContext(state_->context); }

void Sha256::update(const void* data, size_t size) {
  if (size > 0 && libcrypto().update(state_->context, data, size) != 1) {
    throw std::runtime_error("libcrypto failed to hash");
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int size = 0;
  if (libcrypto().final(state_->context, digest.data(), &size) != 1 || size != digest.size()) {
    throw std::runtime_error("libcrypto failed to end a hash");
  }
  return digest;
}
