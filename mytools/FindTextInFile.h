#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace MyTools {

// The byte offset of the first occurrence of text in the file, or -1: also for an empty path
// or text, a missing file, or a text longer than the file. Without caseSensitive only the ASCII
// letters fold. A file that exists but cannot be read raises EMyLocaleException.
std::int32_t FindTextInFile(const QString &path, const QByteArray &text, bool caseSensitive);
// text as UTF-8.
std::int32_t FindTextInFile(const QString &path, const QString &text, bool caseSensitive);

}  // namespace MyTools
