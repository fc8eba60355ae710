#pragma once

#include <QString>
#include <QStringList>

// Writes a document with the real engine: one item per entry of items, each given as
// "A" or "A\B" (engine names, which double as titles). False when the engine fails.
bool MakeDocument(const QString &path, const QStringList &items);
