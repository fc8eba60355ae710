/*
 * Passes Create without a share flag, so the base takes an exclusive lock.
 */
#include "TMyCreateFile.h"

TMyCreateFile::TMyCreateFile(const QString &path) : TMyFileStream(path, Create) {}
