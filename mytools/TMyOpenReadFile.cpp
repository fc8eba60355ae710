/*
 * Read with ShareRead asks for a shared lock and never creates the file.
 */
#include "TMyOpenReadFile.h"

TMyOpenReadFile::TMyOpenReadFile(const QString &path) : TMyFileStream(path, Read | ShareRead) {}
