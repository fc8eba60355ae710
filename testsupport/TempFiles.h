#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Every file in folder and the folders below it, by name, sorted: what a test checks for
// copies left behind in the private temporary folder.
inline QStringList FilesBelow(const QString &folder) {
  QStringList names;
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
       it.hasNext();) {
    it.next();
    names << it.fileName();
  }
  names.sort();
  return names;
}
