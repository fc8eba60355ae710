#pragma once

#include <sodium.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <string_view>

namespace vsk {

// A 256-bit key, wiped from memory when it goes.
class SecretKey {
 public:
  static constexpr size_t kBytes = 32;
  SecretKey() { sodium_memzero(bytes_, kBytes); }
  SecretKey(const SecretKey &other) { std::copy(other.bytes_, other.bytes_ + kBytes, bytes_); }
  SecretKey &operator=(const SecretKey &other) {
    std::copy(other.bytes_, other.bytes_ + kBytes, bytes_);
    return *this;
  }
  ~SecretKey() { sodium_memzero(bytes_, kBytes); }

  static SecretKey random();
  unsigned char *data() { return bytes_; }
  const unsigned char *data() const { return bytes_; }

 private:
  unsigned char bytes_[kBytes];
};

// The document's cryptography: Argon2id for passwords, XChaCha20-Poly1305 for everything sealed,
// BLAKE2b for keys derived from keys.
class Crypto {
 public:
  static constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES;
  static constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  static constexpr size_t kOverhead = kNonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES;

  // The key of a password; salt has kSaltBytes. Throws when memory for the derivation is missing.
  static SecretKey fromPassword(std::string_view password, const unsigned char *salt, uint64_t opsLimit,
                                uint64_t memLimit);
  // Cost limits a document may ask for: at most twice the passes and twice the memory of new
  // passwords. Outside them the document is treated as damaged, so that a hostile document cannot
  // make one password check take many seconds or a gigabyte.
  static constexpr uint64_t kMaxOpsLimit = 2 * crypto_pwhash_argon2id_OPSLIMIT_MODERATE;
  static constexpr uint64_t kMaxMemLimit = 2 * uint64_t(crypto_pwhash_argon2id_MEMLIMIT_MODERATE);
  static bool isAcceptableCost(uint64_t opsLimit, uint64_t memLimit);

  // nonce || ciphertext || tag of data, bound to context.
  static std::string seal(const SecretKey &key, const void *data, size_t size, std::string_view context);
  // Opens what seal() made into out (size - kOverhead bytes); false when the data or context do
  // not match the key.
  static bool open(const SecretKey &key, const void *sealed, size_t size, std::string_view context,
                   unsigned char *out);
  // A key for one purpose, derived from key and, when given, an outer key.
  static SecretKey derive(const SecretKey &key, std::string_view purpose, const SecretKey *outer = nullptr);
  // Keyed hash of a name folded to ASCII lower case, as a stored name that cannot be a real one.
  static std::string nameToken(const SecretKey &key, std::string_view name);
};

}  // namespace vsk
