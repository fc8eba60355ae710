#pragma once

#include <string>

#include "EngineError.h"

namespace vsk {

// The last failure of the calling thread, as the _error_* entry points report it. A failure
// stays until the next failure replaces it.
class LastError {
 public:
  static LastError &current();

  void set(ErrorId id, std::string message, std::string where, std::string parameters,
           std::string comments);
  void set(const EngineError &error, const char *where);

  ErrorId id() const { return id_; }
  const std::string &message() const { return message_; }
  const std::string &where() const { return where_; }
  const std::string &parameters() const { return parameters_; }
  const std::string &comments() const { return comments_; }

 private:
  ErrorId id_ = ErrorId::None;
  std::string message_;
  std::string where_;
  std::string parameters_;
  std::string comments_;
};

}  // namespace vsk
