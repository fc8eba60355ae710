#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include "ReadStoredFile.h"
#include "vsk/vsk.h"

class TVSK_DllWrapper;

// What one shown page may read, served to the browser from memory under an address of its own
// (ContentScheme://<random host>/<path>): the page and the files its markup names, each listed
// here by its path below the page's folder. Nothing of a document goes to disk for the browser,
// and a page reads nothing that is not listed: not another item's files, not the disk around it.
// Each site has a host nobody can guess, so each shown page is an origin of its own.
class TServedSite {
 public:
  // The most bytes a page, a file it names or a plain-text file may have, as for notes.
  static constexpr qint64 MaxServedBytes = 64 * 1024 * 1024;

  using TRead = MyTools::TStoredRead;

  TServedSite();
  TServedSite(const TServedSite &) = delete;
  TServedSite &operator=(const TServedSite &) = delete;

  const QString &Host() const { return FHost; }
  // The address of path ("/"-separated, relative to the site's root), with fragment when given.
  QUrl Url(const QString &path, const QString &fragment = QString()) const;

  // A site of a page outside the document: the disk folder its root stands for.
  void SetDiskFolder(const QString &folder) { FDiskFolder = folder; }
  const QString &DiskFolder() const { return FDiskFolder; }
  // The address outside that a notice page of the site offers to open in the desktop's browser.
  void SetOutsideAddress(const QUrl &address) { FOutsideAddress = address; }
  const QUrl &OutsideAddress() const { return FOutsideAddress; }

  // data is served as it is.
  void AddBytes(const QString &path, const QByteArray &data, const QByteArray &mimeType);
  // The engine file at enginePath, read from document when the page asks for it.
  void AddEngineFile(const QString &path, const TVSK_DllWrapper *dll, vsk_handle document,
                     const QString &enginePath);
  // The disk file at diskPath, read when the page asks for it (regular files only).
  void AddDiskFile(const QString &path, const QString &diskPath);
  // Whether path is served.
  bool Serves(const QString &path) const;

  // The reply to a request for url: false for anything not listed, not readable or too large.
  bool Serve(const QUrl &url, QByteArray &data, QByteArray &mimeType) const;

  // Reads a disk file whole, but never more than MaxServedBytes: a larger one is TooLarge
  // without being read (its size goes to size). Engine files are read by MyTools::ReadStoredFile
  // with the same limit.
  static TRead ReadDiskFile(const QString &path, QByteArray &data, qint64 &size);
  // The type a file is served as, by its name's extension.
  static QByteArray MimeTypeOf(const QString &name);
  // The path below the site's root that a reference of a page in folder (a site path ending in
  // "/", or empty for the root) names, with percent-encoding, query and fragment removed and
  // "." and ".." parts resolved; empty when it names none: an address, an absolute path, a
  // path that would leave the root, or a part that is no plain name.
  static QString ResolveReference(const QString &folder, const QString &reference);

 private:
  enum class TSource { Bytes, EngineFile, DiskFile };
  struct TEntry {
    TSource Source = TSource::Bytes;
    QByteArray Data;
    QByteArray MimeType;
    QString Path;  // engine or disk path
    const TVSK_DllWrapper *Dll = nullptr;
    vsk_handle Document = 0;
  };
  static QString KeyOf(const QString &path);

  QString FHost;
  QString FDiskFolder;
  QUrl FOutsideAddress;
  QHash<QString, TEntry> FEntries;
};
