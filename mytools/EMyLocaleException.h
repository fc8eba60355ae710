#pragma once

#include "EMyExceptionBase.h"

// The exception of file and stream failures. Id is "Class.ErrorName" (e.g. "TMyStream.ReadErr");
// an Id that begins with "." names a condition rather than a failing class.
class EMyLocaleException : public EMyExceptionBase {
 public:
  EMyLocaleException(const QString &id, const QString &message, const QString &where,
                     const QString &parameters, const QString &comments);

  const QString &Id() const { return m_id; }

 private:
  QString m_id;
};

namespace MyTools {

// Longest parameters text an error carries; longer formatted output is cut.
inline constexpr int MaxErrorParametersLength = 4095;

// Formats the parameters text printf-style (cut to MaxErrorParametersLength) and throws
// EMyLocaleException with the five texts.
[[noreturn]] void RaiseLocaleException(const char *id, const char *message, const char *where,
                                       const char *comments, const char *parametersFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

// The internal-failure signal: a broken precondition of the library itself (a seek origin
// outside 0..2, a temporary name that cannot be made, an index outside a file) throws the plain
// int 1, no object and no message. Catch-all guards treat it like any other failure.
[[noreturn]] void RaiseInternalFailure();

}  // namespace MyTools
