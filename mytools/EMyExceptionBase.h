#pragma once

#include <QString>
#include <exception>
#include <string>

// Base of the library's exceptions: a user-facing message plus the failing operation, the
// values involved and advice, all travelling with the exception for whoever catches it.
class EMyExceptionBase : public std::exception {
 public:
  EMyExceptionBase(const QString &message, const QString &where, const QString &parameters,
                   const QString &comments);

  const char *what() const noexcept override { return m_what.c_str(); }

  const QString &Message() const { return m_message; }
  // "Class::Method()" of the operation that failed.
  const QString &Where() const { return m_where; }
  // "name = value" lines separated by "\n".
  const QString &Parameters() const { return m_parameters; }
  const QString &Comments() const { return m_comments; }

 private:
  QString m_message;
  QString m_where;
  QString m_parameters;
  QString m_comments;
  std::string m_what;  // UTF-8 of the message, kept so what() stays valid
};
