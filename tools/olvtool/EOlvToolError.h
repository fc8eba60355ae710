#pragma once

#include <QString>
#include <stdexcept>

// A failure the tool reports to its user and then stops: the text names the file and the item.
class EOlvToolError : public std::runtime_error {
 public:
  explicit EOlvToolError(const QString &message)
      : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString &Message() const { return FMessage; }

 private:
  QString FMessage;
};
