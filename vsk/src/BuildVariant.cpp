/*
 * Supplies the password cost and the secure-delete setting of the engine. Without VSK_TEST_ENGINE
 * both are fixed and the environment is not read.
 */
#include "BuildVariant.h"

#include <sodium.h>

#if defined(VSK_TEST_ENGINE)
#include <cstdlib>
#include <cstring>
#endif

namespace vsk {
namespace {

#if defined(VSK_TEST_ENGINE)
// Only the exact text "1" counts: an unset or empty variable, "0" or "true" leaves the shipped
// behaviour in place.
bool isSet(const char *name) {
  const char *value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}
#endif

}  // namespace

void BuildVariant::newPasswordCost(uint64_t &opsLimit, uint64_t &memLimit) {
#if defined(VSK_TEST_ENGINE)
  if (isSet("VSK_WEAK_KDF_FOR_TESTS")) {
    opsLimit = crypto_pwhash_argon2id_OPSLIMIT_MIN;
    memLimit = crypto_pwhash_argon2id_MEMLIMIT_MIN;
    return;
  }
#endif
  opsLimit = crypto_pwhash_argon2id_OPSLIMIT_MODERATE;
  memLimit = crypto_pwhash_argon2id_MEMLIMIT_MODERATE;
}

bool BuildVariant::secureDelete() {
#if defined(VSK_TEST_ENGINE)
  return !isSet("VSK_TEST_SECURE_DELETE_OFF");
#else
  return true;
#endif
}

}  // namespace vsk
