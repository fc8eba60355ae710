#include "TToolEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

#include "EOlvToolError.h"
#include "TPasswordSource.h"
#include "TToolPaths.h"
#include "__TSelfViewerInfo.h"

TToolEngine::TToolEngine(const QString &enginePath) {
  try {
    FWrapper = std::make_unique<TVSK_DllWrapper>(enginePath.toStdString());
  } catch (const std::exception &e) {
    throw EOlvToolError(QString::fromUtf8(e.what()));
  }
}

TToolEngine::~TToolEngine() { Close(); }

QString TToolEngine::DefaultEnginePath() { return TToolPaths::DefaultEnginePath(); }

QString TToolEngine::ItemPathOf(const QString &text) {
  if (text.startsWith(QLatin1Char('\\')))
    return text.endsWith(QLatin1Char('\\')) ? text : text + QLatin1Char('\\');
  QString path = RootPath();
  for (const QString &part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    path += part + QLatin1Char('\\');
  return path;
}

QString TToolEngine::FilePathOf(const QString &text) {
  if (text.startsWith(QLatin1Char('\\'))) return text;
  QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QString name = parts.isEmpty() ? QString() : parts.takeLast();
  return ItemPathOf(parts.join(QLatin1Char('/'))) + name;
}

QString TToolEngine::ShownPathOf(const QString &enginePath) {
  QString path = enginePath;
  if (path.startsWith(RootPath(), Qt::CaseInsensitive)) path = path.mid(RootPath().size());
  else if (path.startsWith(QLatin1Char('\\'))) path = path.mid(1);
  while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return path.isEmpty() ? QStringLiteral("/") : path;
}

void TToolEngine::Open(const QString &path, int32_t mode, TPasswordSource *passwords,
                       const QString &shownAs) {
  Close();
  // Before anything reads it: the package trailer is read first, and a named pipe would block.
  if (mode != VSK_MODE_CREATE) TToolPaths::RequireRegularFile(path);
  if (passwords) passwords->Use();
  FPasswords = passwords;
  const QByteArray file = QFile::encodeName(path);
  FRealPath = path;
  FDocPath = shownAs.isEmpty() ? path : shownAs;
  // A self-viewing package is read at its document's place.
  __TSelfViewerInfo package;
  const int32_t offset =
      mode == VSK_MODE_READONLY && ReadPackageInfo(path, package) ? package.Document.Offset : 0;
  FDoc = FWrapper->vsk_open_ex(file.constData(), mode, &TPasswordSource::Callback, offset);
  if (FDoc == 0) {
    const QString advice = PasswordAdvice();
    if (!advice.isEmpty())
      throw EOlvToolError(
          QStringLiteral("%1: cannot open the document: it is protected: %2").arg(FDocPath, advice));
    Fail(mode == VSK_MODE_CREATE ? QStringLiteral("cannot create the document")
                                 : QStringLiteral("cannot open the document"));
  }
}

void TToolEngine::Close() {
  if (FDoc != 0) FWrapper->vsk_close(FDoc);
  FDoc = 0;
}

QString TToolEngine::LastError(const QString &fallback) const {
  QString text = QString::fromUtf8(FWrapper->_error_getmsg());
  if (!FRealPath.isEmpty() && FRealPath != FDocPath) text.replace(FRealPath, FDocPath);
  // An engine path runs from its root to the last backslash and on to a file name, which ends
  // the text or is followed by a quote, a colon or " in ".
  static const QRegularExpression enginePath(
      QStringLiteral(R"(\\Organizer\\data\\(?:[^\\":\n]*\\)*(?:[^\\"':\n]*?(?=$| in |["':\n]))?)"),
      QRegularExpression::CaseInsensitiveOption);
  for (QRegularExpressionMatch m = enginePath.match(text); m.hasMatch();
       m = enginePath.match(text, m.capturedStart())) {
    const QString shown = QLatin1Char('\'') + ShownPathOf(m.captured()) + QLatin1Char('\'');
    text.replace(m.capturedStart(), m.capturedLength(), shown);
  }
  return text.isEmpty() ? fallback : text;
}

QString TToolEngine::PasswordAdvice(bool *wrongOut) const {
  // The engine's ids of a wrong password and of a request nobody answered.
  constexpr int32_t KWrongPassword = 10, KNoPassword = 11;
  const int32_t id = FWrapper->_error_getid();
  const bool wrong =
      id == KWrongPassword ||
      (id == KNoPassword && FPasswords && FPasswords->LastRefusalFollowedAnswers());
  if (wrongOut) *wrongOut = wrong;
  if (wrong && FPasswords && !FPasswords->FileName().isEmpty())
    return QStringLiteral("the password given in %1 is wrong").arg(FPasswords->FileName());
  if (wrong) return QStringLiteral("the password typed is wrong");
  if (id == KNoPassword) return QStringLiteral("give its password with --password-file");
  return QString();
}

void TToolEngine::Fail(const QString &what) const {
  throw EOlvToolError(QStringLiteral("%1: %2: %3").arg(FDocPath, what, LastError()));
}
