/*
 * Derives keys from passwords and from other keys, seals and opens data with authenticated
 * encryption, and turns names into keyed tokens. seal() and open() must be given the same key and
 * context; the context is authenticated but not stored in the sealed bytes.
 */
#include "Crypto.h"

#include <vector>

#include "EngineError.h"

namespace vsk {

SecretKey SecretKey::random() {
  SecretKey key;
  randombytes_buf(key.data(), kBytes);
  return key;
}

SecretKey Crypto::fromPassword(std::string_view password, const unsigned char *salt, uint64_t opsLimit,
                               uint64_t memLimit) {
  SecretKey key;
  if (crypto_pwhash(key.data(), SecretKey::kBytes, password.data(), password.size(), salt, opsLimit,
                    static_cast<size_t>(memLimit), crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw EngineError(ErrorId::OutOfMemory, "not enough memory to check the password");
  return key;
}

bool Crypto::isAcceptableCost(uint64_t opsLimit, uint64_t memLimit) {
  // Both bounds are inclusive. With moderate limits of 3 passes and 256 MiB, the caps come to 6
  // passes and 512 MiB.
  return opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && opsLimit <= kMaxOpsLimit &&
         memLimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN && memLimit <= kMaxMemLimit;
}

std::string Crypto::seal(const SecretKey &key, const void *data, size_t size, std::string_view context) {
  // The nonce takes 24 bytes and the tag 16, so 100 bytes of data become 140, and empty data still
  // gives 40.
  std::string sealed(size + kOverhead, '\0');
  auto *out = reinterpret_cast<unsigned char *>(sealed.data());
  randombytes_buf(out, kNonceBytes);
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceBytes, &length, static_cast<const unsigned char *>(data),
                                             size, reinterpret_cast<const unsigned char *>(context.data()),
                                             context.size(), nullptr, out, key.data());
  return sealed;
}

bool Crypto::open(const SecretKey &key, const void *sealed, size_t size, std::string_view context,
                  unsigned char *out) {
  // Shorter input cannot hold a nonce and a tag, and below 24 bytes the subtraction of kNonceBytes
  // would wrap around.
  if (size < kOverhead) return false;
  auto *in = static_cast<const unsigned char *>(sealed);
  unsigned long long length = 0;
  return crypto_aead_xchacha20poly1305_ietf_decrypt(out, &length, nullptr, in + kNonceBytes, size - kNonceBytes,
                                                    reinterpret_cast<const unsigned char *>(context.data()),
                                                    context.size(), in, key.data()) == 0;
}

SecretKey Crypto::derive(const SecretKey &key, std::string_view purpose, const SecretKey *outer) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, key.data(), SecretKey::kBytes, SecretKey::kBytes);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(purpose.data()), purpose.size());
  // With outer mixed in, the result depends on both keys, so neither one alone is enough to derive
  // it.
  if (outer) crypto_generichash_update(&state, outer->data(), SecretKey::kBytes);
  SecretKey derived;
  crypto_generichash_final(&state, derived.data(), SecretKey::kBytes);
  // The hash state was set up from the key and, unlike SecretKey, has no destructor that wipes it.
  sodium_memzero(&state, sizeof state);
  return derived;
}

std::string Crypto::nameToken(const SecretKey &key, std::string_view name) {
  std::string folded(name);
  // Only A to Z are folded: "Data" and "DATA" share a token, while non-ASCII letters keep their
  // case.
  for (auto &c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(folded.data()), folded.size(),
                     key.data(), SecretKey::kBytes);
  char hex[sizeof hash * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return std::string("\\") + hex;
}

}  // namespace vsk
