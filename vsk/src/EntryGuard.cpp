/*
 * Supplies the engine's single recursive lock, initialising libsodium on first use, and a
 * per-thread buffer for returned texts.
 */
#include "EntryGuard.h"

#include <sodium.h>

namespace vsk {

std::recursive_mutex &engineMutex() {
  static std::recursive_mutex mutex;
  static const bool ready = [] { return sodium_init() >= 0; }();
  (void)ready;
  return mutex;
}

const char *returnText(std::string text) {
  thread_local std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

}  // namespace vsk
