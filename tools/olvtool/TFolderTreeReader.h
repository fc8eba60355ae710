#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include "TBuildPlan.h"

// Reads a folder tree into a build plan: every sub-folder becomes an item titled with its name,
// "note.rtf" or "note.txt" in a folder becomes the item's note and every other file an
// attachment. Of the files of the top folder itself, the link table and custom icon bitmaps
// (1A.bmp) go to the document's root folder; the others go into a first item named after the
// top folder, so that the viewer shows them. With markdown, each Markdown file becomes an item
// of its own whose note is the file rendered as RTF, titled with its first heading, except a
// folder's README.md or index.md, which becomes that folder's note (when it has no note.rtf or
// note.txt). Entries are taken in name order so that a build is repeatable. Entries stored under
// another name than their own are listed in the root folder's TRenamedFiles table.
class TFolderTreeReader {
 public:
  // Throws EOlvToolError naming the folder or file at fault. The file output (the document being
  // built, which may lie inside the tree) is left out. With warnings, siblings whose names differ
  // only in case are kept (the later one renamed, see TNameRules::CheckPlan) and told there;
  // without, they stop the build.
  static __TBuildPlan Read(const QString &folder, const QString &output = QString(),
                           QStringList *warnings = nullptr, bool markdown = true);

  static vsk_time ToEngineTime(const QDateTime &local);

 private:
  void ReadFolder(const QString &path, QList<__TPlanFile> &files, QList<__TPlanItem> &items,
                  bool isRoot);
  __TPlanFile FileOf(const QFileInfo &info) const;
  __TPlanItem MarkdownItem(const QFileInfo &info) const;

  QSet<QString> FOpenFolders;  // canonical paths of the folders being read, to stop link loops
  QString FOutput;             // absolute path of the document being built
  bool FMarkdown = true;
};
