/*
 * Answers the browser's requests for one shown page from a table of listed paths. The table is
 * filled with AddBytes, AddEngineFile and AddDiskFile, Url gives the address to load, and Serve
 * later looks up the requested path and fetches its bytes from memory, the engine or the disk.
 * Paths go through KeyOf both when stored and when looked up, so the two sides agree on letter
 * case. ResolveReference turns a reference of a page into such a path.
 */
#include "TServedSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IWebBrowserControl.h"
#include "TVSK_DllWrapper.h"

TServedSite::TServedSite() {
  // 128 random bits: a page cannot reach another page's site by guessing its host.
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  // Each word is zero-padded to eight digits, so the host has 32 lower-case hex digits. QUrl
  // lower-cases hosts, and Serve compares this text exactly.
  for (const quint32 word : words) FHost += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
}

QUrl TServedSite::Url(const QString &path, const QString &fragment) const {
  QUrl url;
  url.setScheme(QLatin1String(WebContentScheme));
  url.setHost(FHost);
  // setPath takes decoded text, so a name such as 100%.png is encoded here and comes back whole
  // from the decoding in Serve.
  url.setPath(QLatin1Char('/') + path);
  if (!fragment.isEmpty()) url.setFragment(fragment);
  return url;
}

QString TServedSite::KeyOf(const QString &path) {
  // Names in a document are equal whatever their ASCII case.
  QString key = path;
  for (QChar &c : key)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return key;
}

// Replaces an entry of the same path, unlike the two methods below, which leave an earlier one. So
// a page added first keeps its bytes when its own markup names it.
void TServedSite::AddBytes(const QString &path, const QByteArray &data, const QByteArray &mimeType) {
  TEntry entry;
  entry.Data = data;
  entry.MimeType = mimeType;
  FEntries.insert(KeyOf(path), entry);
}

void TServedSite::AddEngineFile(const QString &path, const TVSK_DllWrapper *dll,
                                vsk_handle document, const QString &enginePath) {
  if (FEntries.contains(KeyOf(path))) return;
  TEntry entry;
  entry.Source = TSource::EngineFile;
  entry.MimeType = MimeTypeOf(path);
  entry.Path = enginePath;
  // Not owned: the engine wrapper and the document must stay valid while the site can still be
  // asked.
  entry.Dll = dll;
  entry.Document = document;
  FEntries.insert(KeyOf(path), entry);
}

void TServedSite::AddDiskFile(const QString &path, const QString &diskPath) {
  if (FEntries.contains(KeyOf(path))) return;
  TEntry entry;
  entry.Source = TSource::DiskFile;
  entry.MimeType = MimeTypeOf(path);
  entry.Path = diskPath;
  FEntries.insert(KeyOf(path), entry);
}

bool TServedSite::Serves(const QString &path) const { return FEntries.contains(KeyOf(path)); }

// mimeType is set on success only, and data may have changed even when the result is false.
bool TServedSite::Serve(const QUrl &url, QByteArray &data, QByteArray &mimeType) const {
  if (url.scheme() != QLatin1String(WebContentScheme) || url.host() != FHost) return false;
  QString path = url.path(QUrl::FullyDecoded);
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  const auto found = FEntries.constFind(KeyOf(path));
  if (found == FEntries.constEnd()) return false;
  const TEntry &entry = *found;
  qint64 size = 0;
  switch (entry.Source) {
    case TSource::Bytes:
      data = entry.Data;
      break;
    case TSource::EngineFile: {
      if (!entry.Dll || entry.Document == 0) return false;
      const vsk_handle file =
          entry.Dll->vsk_get_file(entry.Document, entry.Path.toUtf8().constData(), 0);
      if (MyTools::ReadStoredFile(*entry.Dll, file, MaxServedBytes, data) != TRead::Read)
        return false;
      break;
    }
    case TSource::DiskFile:
      if (ReadDiskFile(entry.Path, data, size) != TRead::Read) return false;
      break;
  }
  mimeType = entry.MimeType;
  return true;
}

TServedSite::TRead TServedSite::ReadDiskFile(const QString &path, QByteArray &data, qint64 &size) {
  data.clear();
  size = -1;
  // Opening a FIFO or a device could block or read forever: only a regular file is read.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return TRead::Failed;
  struct stat status {};
  // Checked on the open descriptor, so the file tested is the file read.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return TRead::Failed;
  }
  size = status.st_size;
  if (size > MaxServedBytes) {
    ::close(fd);
    return TRead::TooLarge;
  }
  data.resize(qsizetype(size));
  qint64 done = 0;
  // One read may give less than asked. The size taken above bounds the loop, so a file that grows
  // meanwhile stays within the limit.
  while (done < size) {
    const ssize_t count = ::read(fd, data.data() + done, size_t(size - done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    done += count;
  }
  ::close(fd);
  data.truncate(qsizetype(done));
  return TRead::Read;
}

QByteArray TServedSite::MimeTypeOf(const QString &name) {
  static const QHash<QString, QByteArray> types = {
      {QStringLiteral("html"), "text/html"},      {QStringLiteral("htm"), "text/html"},
      {QStringLiteral("xhtml"), "application/xhtml+xml"},
      {QStringLiteral("css"), "text/css"},        {QStringLiteral("js"), "text/javascript"},
      {QStringLiteral("txt"), "text/plain"},      {QStringLiteral("gif"), "image/gif"},
      {QStringLiteral("jpg"), "image/jpeg"},      {QStringLiteral("jpeg"), "image/jpeg"},
      {QStringLiteral("png"), "image/png"},       {QStringLiteral("bmp"), "image/bmp"},
      {QStringLiteral("ico"), "image/x-icon"},    {QStringLiteral("webp"), "image/webp"},
      {QStringLiteral("svg"), "image/svg+xml"},   {QStringLiteral("mht"), "multipart/related"},
      {QStringLiteral("eml"), "message/rfc822"},  {QStringLiteral("xml"), "text/xml"},
      {QStringLiteral("pdf"), "application/pdf"}, {QStringLiteral("woff"), "font/woff"},
      {QStringLiteral("woff2"), "font/woff2"},    {QStringLiteral("ttf"), "font/ttf"}};
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Also true when both are -1, and for a dot in a folder name, as in a.b/readme.
  if (dot <= slash) return "application/octet-stream";
  return types.value(name.mid(dot + 1).toLower(), "application/octet-stream");
}

// With folder docs/guide/ and reference ../img/a%20b.png?x=1 the query is cut, the rest is decoded
// to ../img/a b.png, the .. removes guide, and the result is docs/img/a b.png.
QString TServedSite::ResolveReference(const QString &folder, const QString &reference) {
  QString value = reference.trimmed();
  // Cut before decoding, so that an encoded ? or # stays part of the name. The checks below come
  // after decoding, so that an encoded .. or slash is seen for what it is.
  const qsizetype cut = value.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (cut >= 0) value.truncate(cut);
  value = QUrl::fromPercentEncoding(value.toUtf8());
  if (value.isEmpty() || value.contains(QLatin1Char(':')) || value.startsWith(QLatin1Char('/')) ||
      value.contains(QLatin1Char('\\')) || value.contains(QChar(0)))
    return QString();
  QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QStringList steps = value.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const QString &step = steps.at(i);
    if (step == QLatin1String(".")) continue;
    if (step == QLatin1String("..")) {
      // Above the root lies nothing a page may read.
      if (parts.isEmpty()) return QString();
      parts.removeLast();
      continue;
    }
    // An empty step comes from a doubled or a trailing slash.
    if (step.isEmpty()) return QString();
    parts.append(step);
  }
  // A last step of . or .. names a folder, not a file.
  if (parts.isEmpty() || steps.last() == QLatin1String(".") || steps.last() == QLatin1String(".."))
    return QString();
  return parts.join(QLatin1Char('/'));
}
