#pragma once

#include <stdexcept>
#include <string>

namespace vsk {

// Numbers reported by _error_getid.
enum class ErrorId : int {
  None = 0,
  BadHandle = 1,
  NotFound = 2,
  NotADocument = 3,
  NewerFormat = 4,
  Damaged = 5,
  Io = 6,
  Exists = 7,
  InvalidArgument = 8,
  TooLarge = 9,
  WrongPassword = 10,
  Cancelled = 11,
  ReadOnly = 12,
  OutOfMemory = 13,
};

// Thrown inside the engine only; every entry point turns it into a failure result and the last
// error. Never crosses the C boundary.
class EngineError : public std::runtime_error {
 public:
  EngineError(ErrorId id, std::string message, std::string parameters = {},
              std::string comments = {})
      : std::runtime_error(message), id_(id), parameters_(std::move(parameters)),
        comments_(std::move(comments)) {}

  ErrorId id() const { return id_; }
  const std::string &parameters() const { return parameters_; }
  const std::string &comments() const { return comments_; }

 private:
  ErrorId id_;
  std::string parameters_;
  std::string comments_;
};

}  // namespace vsk
