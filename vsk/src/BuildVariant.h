#pragma once

#include <cstdint>

namespace vsk {

// What differs between the shipped engine and the engine the tests load. The shipped library is
// built from BuildVariant.cpp alone; the test engine (VSK_TEST_ENGINE) reads two environment
// variables there so that tests can make cheap passwords and can run without secure delete.
class BuildVariant {
 public:
  // Argon2id cost of new passwords: libsodium's "moderate" limits (3 passes, 256 MiB); in the
  // test engine with VSK_WEAK_KDF_FOR_TESTS=1 the least cost libsodium allows.
  static void newPasswordCost(uint64_t &opsLimit, uint64_t &memLimit);
  // Whether writable connections overwrite deleted content (PRAGMA secure_delete); always in the
  // shipped engine, off in the test engine with VSK_TEST_SECURE_DELETE_OFF=1.
  static bool secureDelete();
};

}  // namespace vsk
