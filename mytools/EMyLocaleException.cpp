/*
 * Throws the library's two kinds of failure: an exception carrying five texts, its parameters
 * formatted printf-style, and a plain int, which a handler for std::exception does not catch.
 */
#include "EMyLocaleException.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

EMyLocaleException::EMyLocaleException(const QString &id, const QString &message,
                                       const QString &where, const QString &parameters,
                                       const QString &comments)
    : EMyExceptionBase(message, where, parameters, comments), m_id(id) {}

namespace MyTools {

void RaiseLocaleException(const char *id, const char *message, const char *where,
                          const char *comments, const char *parametersFormat, ...) {
  QString parameters;
  // A null or empty format leaves the parameters text empty.
  if (parametersFormat && *parametersFormat) {
    // The extra byte holds the terminating zero, so up to 4095 bytes of text fit and vsnprintf
    // drops the rest.
    std::vector<char> buffer(MaxErrorParametersLength + 1);
    va_list args;
    va_start(args, parametersFormat);
    std::vsnprintf(buffer.data(), buffer.size(), parametersFormat, args);
    va_end(args);
    // The cut may split a UTF-8 sequence; fromUtf8 turns the stray bytes into U+FFFD.
    parameters = QString::fromUtf8(buffer.data());
  }
  throw EMyLocaleException(QString::fromUtf8(id), QString::fromUtf8(message),
                           QString::fromUtf8(where), parameters, QString::fromUtf8(comments));
}

void RaiseInternalFailure() {
  throw 1;
}

}  // namespace MyTools
