#pragma once

#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "EngineError.h"
#include "LastError.h"

namespace vsk {

// Serialises calls into the engine. Recursive, because a password callback may call back in.
std::recursive_mutex &engineMutex();

// Keeps a text returned to a caller until the next call from the same thread.
const char *returnText(std::string text);

// Runs an entry point's body without the engine's lock, for bodies that touch no document: no
// exception leaves it; a failure becomes the calling thread's last error and the given failure
// result.
template <class Result, class Body>
Result unlockedGuarded(const char *where, Result failure, Body &&body) {
  try {
    return body();
  } catch (const EngineError &e) {
    LastError::current().set(e, where);
  } catch (const std::bad_alloc &) {
    LastError::current().set(ErrorId::OutOfMemory, "out of memory", where, {}, {});
  } catch (const std::exception &e) {
    LastError::current().set(ErrorId::Io, std::string("internal failure: ") + e.what(), where, {}, {});
  } catch (...) {
    LastError::current().set(ErrorId::Io, "internal failure", where, {}, {});
  }
  return failure;
}

// Runs one entry point's body under the engine's lock, as unlockedGuarded does.
template <class Result, class Body>
Result guarded(const char *where, Result failure, Body &&body) {
  std::lock_guard<std::recursive_mutex> lock(engineMutex());
  return unlockedGuarded<Result>(where, failure, std::forward<Body>(body));
}

// A text argument that may be null.
inline std::string_view textArg(const char *text, const char *what) {
  if (!text) throw EngineError(ErrorId::InvalidArgument, std::string("no ") + what + " given");
  return text;
}

}  // namespace vsk
