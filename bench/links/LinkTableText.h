#pragma once

// The text of a link table of count links among the 10,000 notes of the benchmark documents
// (chapters 00-09, sections 00-09, notes 000-099), every pair distinct, in a fixed order.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>

inline QByteArray NotePath(int note) {
  return QStringLiteral("\\Organizer\\data\\Chapter %1\\Section %2\\Note %3\\")
      .arg(note / 1000, 2, 10, QLatin1Char('0'))
      .arg(note / 100 % 10, 2, 10, QLatin1Char('0'))
      .arg(note % 100, 3, 10, QLatin1Char('0'))
      .toUtf8();
}

inline QByteArray LinkTableText(int count) {
  QByteArray text;
  text.reserve(qsizetype(count) * 130);
  QSet<quint64> pairs;
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return int((state >> 8) % 10000);
  };
  while (pairs.size() < count) {
    const int a = next(), b = next();
    if (a == b || pairs.contains(quint64(qMin(a, b)) << 32 | quint64(qMax(a, b)))) continue;
    pairs.insert(quint64(qMin(a, b)) << 32 | quint64(qMax(a, b)));
    text += NotePath(a) + "<::>" + NotePath(b) + "\r\n";
  }
  return text;
}
