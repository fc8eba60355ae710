#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace MyTools {

// The byte offset of the first occurrence of text in the file, or -1: also for an empty path
// or text, a missing file, or a text longer than the file. Without caseSensitive only the ASCII
// letters fold. A file that exists but cannot be read raises EMyLocaleException.
std::int32_t FindTextInFile(const QString &path, const QByteArray &text, bool caseSensitive);
// The matcher of FindTextInFile over bytes in memory: the first place in [data, data + size)
// where needle occurs, or null. Without caseSensitive, needle must already be folded
// (FoldAscii) and only the ASCII letters of data fold.
const char *FindBytes(const char *data, size_t size, const QByteArray &needle, bool caseSensitive);
// text with the ASCII letters in lower case.
QByteArray FoldAscii(const QByteArray &text);

// text as UTF-8.
std::int32_t FindTextInFile(const QString &path, const QString &text, bool caseSensitive);

}  // namespace MyTools
