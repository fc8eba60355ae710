#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// One file stored in an item: item as in MakeDocument, name its engine name; appAttr 1 makes
// it a linked file entry.
struct TDocumentFile {
  QString item;
  QString name;
  QByteArray content;
  int32_t appAttr = 0;
};

// Writes a document with the real engine: one item per entry of items, each given as
// "A" or "A\B" (engine names, which double as titles), then the files (their items are made
// as needed). False when the engine fails.
bool MakeDocument(const QString &path, const QStringList &items,
                  const QList<TDocumentFile> &files = {});
