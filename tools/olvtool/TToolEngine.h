#pragma once

#include <QString>
#include <memory>

#include "TVSK_DllWrapper.h"

class TPasswordSource;

// The tool's hold on the engine: the wrapper, loaded from beside the tool's executable, and the
// one document the tool works on. The document is closed on destruction.
class TToolEngine {
 public:
  // Throws EOlvToolError when the engine cannot be loaded.
  explicit TToolEngine(const QString &enginePath = DefaultEnginePath());
  ~TToolEngine();
  TToolEngine(const TToolEngine &) = delete;
  TToolEngine &operator=(const TToolEngine &) = delete;

  static QString DefaultEnginePath();
  static QString RootPath() { return QStringLiteral("\\Organizer\\data\\"); }
  // An item path from "A/B", "\Organizer\data\A\B" or "" (the root), always ending in "\".
  static QString ItemPathOf(const QString &text);
  // A file path from "A/B/name" or "\Organizer\data\A\B\name".
  static QString FilePathOf(const QString &text);
  // The path a user writes, "A/B/name" or "A/B", for an engine path; "/" for the root.
  static QString ShownPathOf(const QString &enginePath);

  // Opens path in mode (VSK_MODE_*); passwords come from passwords. Throws EOlvToolError with
  // the engine's own text. Messages name the document shownAs (the output a temporary file
  // stands for) when it is given.
  void Open(const QString &path, int32_t mode, TPasswordSource *passwords,
            const QString &shownAs = QString());
  void Close();
  vsk_handle Doc() const { return FDoc; }
  const QString &DocPath() const { return FDocPath; }
  const TVSK_DllWrapper &W() const { return *FWrapper; }

  // The engine's text for its last failure, or fallback when it has none. Engine paths in it are
  // written as a user writes them (ShownPathOf).
  QString LastError(const QString &fallback = QStringLiteral("the engine reports a failure")) const;
  // Throws EOlvToolError "<document>: <what>: <engine text>".
  [[noreturn]] void Fail(const QString &what) const;
  // When the engine's last failure was a password it lacked: what the user should know, such as
  // "give its password with --password-file"; otherwise empty. *wrong tells whether a password
  // was given and refused.
  QString PasswordAdvice(bool *wrong = nullptr) const;

 private:
  std::unique_ptr<TVSK_DllWrapper> FWrapper;
  vsk_handle FDoc = 0;
  const TPasswordSource *FPasswords = nullptr;
  QString FDocPath;   // as messages name it
  QString FRealPath;  // the file the engine has open
};
