/*
 * Gives each thread its own error record, so a failure on one thread never overwrites another's.
 */
#include "LastError.h"

namespace vsk {

LastError &LastError::current() {
  thread_local LastError error;
  return error;
}

void LastError::set(ErrorId id, std::string message, std::string where, std::string parameters,
                    std::string comments) {
  id_ = id;
  message_ = std::move(message);
  where_ = std::move(where);
  parameters_ = std::move(parameters);
  comments_ = std::move(comments);
}

// where must not be null, since it is turned into a std::string.
void LastError::set(const EngineError &error, const char *where) {
  set(error.id(), error.what(), where, error.parameters(), error.comments());
}

}  // namespace vsk
