#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "TBuildPlan.h"

// Reads a build manifest (a JSON file, described in MANIFEST.md) into a build plan. Relative
// disk paths are taken from the manifest's folder. Every error throws EOlvToolError naming the
// manifest and the place in it ("items[2].files[0]") or, for a syntax error, line and column.
class TManifestReader {
 public:
  static __TBuildPlan Read(const QString &manifestPath);

  // Turns a byte offset of text into "line L, column C" (both from 1; columns count characters).
  static QString LineAndColumn(const QByteArray &text, int offset);
  // "YYYY-MM-DD HH:MM:SS" (or with "T") into an engine time; false when malformed or invalid.
  static bool ParseTime(const QString &text, vsk_time *out);
  // "stored", "deflate", "zstd" or a number; -1 when unknown.
  static int32_t ParsePackMethod(const QJsonValue &value);

 private:
  explicit TManifestReader(const QString &manifestPath);

  void ReadDocument(const QJsonObject &root, __TBuildPlan &plan);
  __TPlanItem ReadItem(const QJsonValue &value, const QString &where);
  __TPlanFile ReadFile(const QJsonObject &object, const QString &where, bool nameless);
  __TPlanFile ReadIcon(const QJsonValue &value, const QString &where);
  __TPlanPassword ReadPassword(const QJsonValue &value, const QString &where);
  void ReadLinks(const QJsonValue &value, __TBuildPlan &plan);
  QList<int32_t> ReadExtras(const QJsonObject &object, const QString &where);
  std::optional<vsk_time> ReadTime(const QJsonObject &object, const char *key,
                                   const QString &where);
  void ReadPack(const QJsonObject &object, const QString &where, int32_t *method, int32_t *level);
  QString DiskPath(const QJsonValue &value, const QString &where, bool mustBeFile);
  QString Text(const QJsonObject &object, const char *key, const QString &where);
  bool Flag(const QJsonObject &object, const char *key, const QString &where);

  void CheckKeys(const QJsonObject &object, const QStringList &known, const QString &where);
  [[noreturn]] void Fail(const QString &where, const QString &message) const;

  QString FPath;    // the manifest, as given
  QString FFolder;  // its folder, for relative paths
};
