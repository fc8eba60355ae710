#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include "vsk/vsk.h"

// The texts of the attachment list's cells and the rules for the files it hands out, without
// widgets, so that they can be tested and used on their own.
namespace AttachmentRules {

// 100 less packed * 100 / size (truncated toward zero), with " %"; a size of 0 or less gives
// "100 %".
QString RatioText(qint64 size, qint64 packed);
// The user's short date, a blank and the long time (seconds, no zone); an invalid date gives
// an empty text, a valid date with an invalid time the date and a blank.
QString TimeText(const QDate &date, const QTime &time);
QString TimeText(const QDateTime &localTime);
QString EngineTimeText(const vsk_time &time);

// EngineTimeText for the many times of one listing: each date and each time of day is formatted
// once, since the files of a folder share most of their days and many of their seconds.
class TTimeTexts {
 public:
  QString EngineTimeText(const vsk_time &time);

 private:
  QHash<qint64, QString> FDates;  // by Julian day: the date and a blank
  QHash<int, QString> FTimes;     // by second of the day
};
// A stored name may become part of a disk path only when it is a plain file name: no "\", "/"
// or ":", neither "." nor "..", not empty.
bool IsPlainFileName(const QString &name);
// folder and name with exactly one "\" (engine paths) between them.
QString JoinEnginePath(const QString &folder, const QString &name);
// Whether the desktop may open the file at diskPath without asking first: its type, told by its
// name and by its content, is plain text, PDF, a picture other than SVG, audio, video or an
// office document, and nothing in it says otherwise (no exec bit; the content is of a passive
// type too, or a general kind the name narrows down, as a zip archive for an office document).
// Everything else, unknown kinds among them, is asked about.
bool IsPassiveFile(const QString &diskPath);
// Sets the file's modification time; false when it could not.
bool SetModifyTime(const QString &diskPath, const QDateTime &time);

}  // namespace AttachmentRules
