/*
 * Keeps the four texts and converts the message to UTF-8 once, so what() needs no conversion.
 */
#include "EMyExceptionBase.h"

EMyExceptionBase::EMyExceptionBase(const QString &message, const QString &where,
                                   const QString &parameters, const QString &comments)
    : m_message(message),
      m_where(where),
      m_parameters(parameters),
      m_comments(comments),
      m_what(message.toStdString()) {}
