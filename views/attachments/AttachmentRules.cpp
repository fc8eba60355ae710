/*
 * Turns sizes, dates and times into cell texts and decides which names and disk files may be used
 * without further questions. The time functions meet in TimeText for a date and a time, and
 * TTimeTexts remembers its results for long listings. Refusals and failures come back as false or
 * an empty text, not as exceptions. Locale and time format are kept in function statics, so a
 * default locale set after the first use does not reach them.
 */
#include "AttachmentRules.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringList>

namespace AttachmentRules {

namespace {

// The locale's long time format without its time zone: engine times carry none.
QString LongTimeFormat() {
  static const QString format = [] {
    const QString full = QLocale().timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : full) {
      // Text in single quotes is literal in a Qt time format, so a "t" there stays, while an
      // unquoted one stands for the zone. "HH:mm:ss t" loses its "t", and simplified() takes away
      // the blank left at the end.
      if (c == QLatin1Char('\'')) quoted = !quoted;
      if (!quoted && c == QLatin1Char('t')) continue;
      result += c;
    }
    return result.simplified();
  }();
  return format;
}

// Types a desktop opens with a viewer or player that runs nothing of the file's own.
bool IsPassiveType(const QMimeType &type) {
  static const QStringList passive{
      QStringLiteral("text/plain"),
      QStringLiteral("application/pdf"),
      QStringLiteral("application/rtf"),
      QStringLiteral("application/msword"),
      QStringLiteral("application/vnd.ms-excel"),
      QStringLiteral("application/vnd.ms-powerpoint"),
      QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
      QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
      QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
      QStringLiteral("application/vnd.oasis.opendocument.text"),
      QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"),
      QStringLiteral("application/vnd.oasis.opendocument.presentation"),
      QStringLiteral("application/vnd.oasis.opendocument.graphics")};
  if (!type.isValid()) return false;
  const QString name = type.name();
  // The type's own name is compared, not its ancestors: a shell script derives from text/plain but
  // must not pass as plain text.
  if (passive.contains(name)) return true;
  const bool media = name.startsWith(QLatin1String("image/")) ||
                     name.startsWith(QLatin1String("audio/")) ||
                     name.startsWith(QLatin1String("video/"));
  // SVG carries scripts; playlists and other text kinds name further files and addresses;
  // PostScript is a program.
  return media && !name.contains(QLatin1String("svg")) &&
         !type.inherits(QStringLiteral("text/plain")) &&
         !type.inherits(QStringLiteral("application/xml")) &&
         !type.inherits(QStringLiteral("application/postscript"));
}

}  // namespace

QString RatioText(qint64 size, qint64 packed) {
  // A size of 200 packed to 50 gives 25 and so "75 %"; 100 packed to 120 gives "-20 %". The
  // product is formed in double, so a huge size cannot overflow qint64.
  const qint64 saved = size > 0 ? static_cast<qint64>(double(packed) * 100.0 / double(size)) : 0;
  return QString::number(100 - saved) + QStringLiteral(" %");
}

QString TimeText(const QDate &date, const QTime &time) {
  if (!date.isValid()) return QString();
  // The user's locale, read once: a listing formats two times per row.
  static const QLocale locale;
  QString text = locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ');
  if (time.isValid()) text += locale.toString(time, LongTimeFormat());
  return text;
}

QString TimeText(const QDateTime &localTime) {
  return TimeText(localTime.date(), localTime.time());
}

QString EngineTimeText(const vsk_time &time) {
  // Milliseconds are left out, as the list shows seconds.
  return TimeText(QDate(time.year, time.month, time.day),
                  QTime(time.hour, time.minute, time.second));
}

QString TTimeTexts::EngineTimeText(const vsk_time &time) {
  const QDate date(time.year, time.month, time.day);
  if (!date.isValid()) return QString();
  auto day = FDates.constFind(date.toJulianDay());
  // With an invalid time TimeText returns the date and a blank, the front part that the final text
  // needs. The iterator day stays valid below, since later inserts go to the other hash.
  if (day == FDates.cend()) day = FDates.insert(date.toJulianDay(), TimeText(date, QTime()));
  const QTime clock(time.hour, time.minute, time.second);
  if (!clock.isValid()) return day.value();
  // The key is the second of the day: 01:02:03 becomes 3723.
  const int second = clock.msecsSinceStartOfDay() / 1000;
  auto text = FTimes.constFind(second);
  if (text == FTimes.cend()) {
    static const QLocale locale;
    text = FTimes.insert(second, locale.toString(clock, LongTimeFormat()));
  }
  return day.value() + text.value();
}

bool IsPlainFileName(const QString &name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name) {
    // A separator or colon could lead a joined path elsewhere, and a null character would end it
    // early in a C call.
    if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') ||
        c == QChar(0))
      return false;
  }
  return true;
}

QString JoinEnginePath(const QString &folder, const QString &name) {
  // The root "\" is trimmed to nothing here, so "\" and "b.txt" give "\b.txt"; "\A\\" and "\b.txt"
  // give "\A\b.txt".
  QString left = folder;
  while (left.endsWith(QLatin1Char('\\'))) left.chop(1);
  QString right = name;
  while (right.startsWith(QLatin1Char('\\'))) right.remove(0, 1);
  return left + QLatin1Char('\\') + right;
}

bool IsPassiveFile(const QString &diskPath) {
  const QFileInfo info(diskPath);
  // A file with an exec bit for owner, group or others is refused whatever its type.
  if (!info.isFile() || (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                               QFileDevice::ExeOther)))
    return false;
  const QMimeDatabase types;
  const QMimeType byName = types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  // The name has to be passive first; the content can then confirm it but cannot make up for an
  // unknown or active extension.
  if (!IsPassiveType(byName)) return false;
  const QMimeType byContent = types.mimeTypeForFile(info, QMimeDatabase::MatchContent);
  // An empty file holds nothing that could run.
  return byContent.name() == QLatin1String("application/x-zerosize") ||
         IsPassiveType(byContent) || byName.inherits(byContent.name());
}

bool SetModifyTime(const QString &diskPath, const QDateTime &time) {
  if (!time.isValid()) return false;
  QFile file(diskPath);
  // ReadWrite keeps the content, ExistingOnly keeps a missing file from being created, and
  // setFileTime needs the file open.
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
  return file.setFileTime(time, QFileDevice::FileModificationTime);
}

}  // namespace AttachmentRules
