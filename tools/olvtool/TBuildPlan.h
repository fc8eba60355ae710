#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "vsk/vsk.h"

// What a build puts into a document, read from a folder tree or a manifest before the engine is
// touched, so that every input error is found before any output exists.

// Where a password comes from; never from the command line.
struct __TPlanPassword {
  enum TKind { None, FromFile, Ask };
  TKind Kind = None;
  QString File;  // disk path, for Kind == FromFile
};

struct __TPlanFile {
  // Markdown: DiskPath is a Markdown file, stored as the RTF it renders to (see TMarkdownRtf).
  enum TSource { Disk, Inline, Link, Markdown };
  QString Name;
  QString Hint;
  TSource Source = Disk;
  QString DiskPath;  // Disk: the content; Link: the outside file (absolute)
  QByteArray Text;   // Inline: the content
  std::optional<vsk_time> Created, Modified;
  int32_t PackMethod = -1;  // -1: the build's default
  int32_t PackLevel = -1;
  int32_t AppAttr = 0;  // a Link adds VSK_APPATTR_LINKED_FILE
  bool Removed = false;
  QList<int32_t> Extras;
  QString Where;  // names the input in messages
};

struct __TPlanItem {
  QString Name;   // engine folder name
  QString Title;  // the folder's hint
  std::optional<vsk_time> Created, Modified;
  bool Removed = false;
  QList<int32_t> Extras;
  __TPlanPassword Password;
  QList<__TPlanFile> Files;
  QList<__TPlanItem> Items;
  QString Where;
};

struct __TBuildPlan {
  __TPlanPassword Password;        // the document's
  QList<__TPlanFile> RootFiles;    // files of "\Organizer\data\" itself: icons, the link table
  QList<__TPlanItem> Items;        // the top-level items
  int32_t PackMethod = VSK_PACK_ZSTD;
  int32_t PackLevel = 3;
  QString Source;                  // the manifest or folder, for messages
  // Entries stored under another name than the tree's, kept in the document for the viewer.
  struct TRename {
    QString FolderPath;  // engine path of the folder holding the entry
    QString Original, Stored;
  };
  QList<TRename> Renames;
};
