#include "TToolEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

void TToolEngine::Open(const QString &path, int32_t mode, TPasswordSource *passwords,
                       const QString &shownAs) {
  Close();
  // Before anything reads it: the package trailer is read first, and a named pipe would block.
  if (mode != VSK_MODE_CREATE) TToolPaths::RequireRegularFile(path);
  if (passwords) passwords->Use();
  const QByteArray file = QFile::encodeName(path);
  FRealPath = path;
  FDocPath = shownAs.isEmpty() ? path : shownAs;
  // A self-viewing package is read at its document's place.
  __TSelfViewerInfo package;
  const int32_t offset =
      mode == VSK_MODE_READONLY && ReadPackageInfo(path, package) ? package.Document.Offset : 0;
  FDoc = FWrapper->vsk_open_ex(file.constData(), mode, &TPasswordSource::Callback, offset);
  if (FDoc == 0) {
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
  return text.isEmpty() ? fallback : text;
}

void TToolEngine::Fail(const QString &what) const {
  throw EOlvToolError(QStringLiteral("%1: %2: %3").arg(FDocPath, what, LastError()));
}
