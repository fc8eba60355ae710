#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <vector>

// Icons and type names of file kinds, shared by every row of the attachment pane. An entry's
// position is its image index. Icons come from the desktop's icon theme by the file's MIME
// type; a file that carries its own icon (an icon or cursor file) shows that icon when it can
// be read, and its type's icon otherwise.
class TFileIconCache {
 public:
  enum TKeyKind { KeyExtension = 0, KeyFileName = 1, KeyPath = 2 };

  struct TDocumentIcon {
    QString TypeName;
    QString Key;
    int ImageIndex = -1;
    int UseCount = 0;
    QIcon Icon;
  };

  TFileIconCache() = default;
  TFileIconCache(const TFileIconCache &) = delete;
  TFileIconCache &operator=(const TFileIconCache &) = delete;

  // The first entry whose key equals key without regard to ASCII case, or -1.
  int Find(const QString &key);
  bool IsCached(const QString &key) { return Find(key) >= 0; }
  // Adds the icon and type name of the file at diskPath (which need not exist: the kind is
  // then told by the name alone), keyed by its extension with the dot, its file name or the
  // whole path. Any other kind raises the internal-failure signal.
  int Add(const QString &diskPath, int keyKind);
  // By the name's extension; -1 for an empty name.
  int IconByExtension(const QString &fileName, QString &typeName);
  // Keyed by the text as given: a bare file name hits once cached, a full path never does.
  int IconByFileName(const QString &diskPath, QString &typeName);
  // Keyed by the file name, with the icon read from the file's content (empty when it could not
  // be read: the kind's icon then).
  int IconByContent(const QString &fileName, const QByteArray &content, QString &typeName);
  // Files that carry their own icon: ".exe", ".ico", ".lnk", ".cur".
  static bool HasOwnIcon(const QString &fileName);
  void Clear() { FEntries.clear(); }

  int Count() const { return static_cast<int>(FEntries.size()); }
  QIcon Icon(int index) const;
  QString TypeName(int index) const;
  const TDocumentIcon &Entry(int index) const { return FEntries.at(size_t(index)); }

  // The extension with its dot ("" when the name has none).
  static QString ExtensionOf(const QString &fileName);

 private:
  std::vector<TDocumentIcon> FEntries;
};
