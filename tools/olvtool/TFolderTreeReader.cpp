/*
 * Walks a folder on disk and turns it into a build plan without writing anything. Read starts the
 * recursive ReadFolder at the top folder, sorts the top folder's own files into root files and a
 * first item, lets TNameRules::CheckPlan go over the finished plan, and adds a table of the
 * renames found there. ReadFolder makes two passes over one sorted listing, files first and then
 * child items, since the second pass must know which Markdown file the first one took as the note.
 * Contents stay on disk: the plan carries paths, and a Markdown file is opened here just for its
 * title.
 */
#include "TFolderTreeReader.h"

#include <utility>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "EOlvToolError.h"
#include "TMarkdownRtf.h"
#include "TNameRules.h"
#include "TRenamedFiles.h"

namespace {

const QString KNoteName = QStringLiteral("_~_~_notes.rtf");

bool IsNoteFile(const QString &name) {
  const QString folded = TNameRules::Fold(name);
  return folded == QLatin1String("note.rtf") || folded == QLatin1String("note.txt");
}

bool IsMarkdownFile(const QString &name) {
  const QString folded = TNameRules::Fold(name);
  return folded.endsWith(QLatin1String(".md")) || folded.endsWith(QLatin1String(".markdown"));
}

// A Markdown file that is its folder's note rather than an item of its own.
bool IsMarkdownNote(const QString &name) {
  // The part before the first dot is compared and one dot is allowed, so "README.md" matches while
  // "readme.en.md" does not and becomes an item of its own.
  const QString base = TNameRules::Fold(name).section(QLatin1Char('.'), 0, 0);
  return IsMarkdownFile(name) && name.count(QLatin1Char('.')) == 1 &&
         (base == QLatin1String("readme") || base == QLatin1String("index"));
}

// Files that mean something in the document's root folder: the link table and custom icons (a
// ".bmp" whose base name is a hexadecimal number without leading zeros).
bool BelongsToRoot(const QString &name) {
  if (name == QLatin1String("__folder_linktable.txt")) return true;
  if (!name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) return false;
  // The base name must survive a round trip through a number: "1a" gives 26 and comes back as
  // "1A", a match, while "01A" also gives 26 but comes back shorter and is refused. Upper case on
  // both sides makes the letters' case irrelevant.
  const QString base = name.chopped(4).toUpper();
  bool ok = false;
  const qulonglong value = base.toULongLong(&ok, 16);
  return ok && QString::number(value, 16).toUpper() == base;
}

}  // namespace

// Converts to local time first, so a UTC time gives the same wall clock as a local one. The fourth
// and eighth fields stay 0, and fractions of a second are dropped.
vsk_time TFolderTreeReader::ToEngineTime(const QDateTime &local) {
  const QDateTime t = local.toLocalTime();
  return vsk_time{uint16_t(t.date().year()), uint16_t(t.date().month()), uint16_t(t.date().day()),
                  0, uint16_t(t.time().hour()), uint16_t(t.time().minute()),
                  uint16_t(t.time().second()), 0};
}

__TBuildPlan TFolderTreeReader::Read(const QString &folder, const QString &output,
                                     QStringList *warnings, bool markdown) {
  const QFileInfo info(folder);
  if (!info.exists()) throw EOlvToolError(QStringLiteral("%1: no such folder").arg(folder));
  if (!info.isDir()) throw EOlvToolError(QStringLiteral("%1: not a folder").arg(folder));
  TFolderTreeReader reader;
  reader.FMarkdown = markdown;
  // ReadFolder compares this as text with the absolute path of an entry, so it must be absolute
  // too. Without an output it stays empty and matches no entry.
  if (!output.isEmpty()) reader.FOutput = QFileInfo(output).absoluteFilePath();
  __TBuildPlan plan;
  plan.Source = folder;
  QList<__TPlanFile> topFiles;
  // With isRoot set, note.rtf and note.txt come back under their own names, and the loop below
  // decides between them.
  reader.ReadFolder(info.absoluteFilePath(), topFiles, plan.Items, true);
  // The viewer shows items only, so the other files of the top folder go into a first item
  // named after the folder (its note.rtf or note.txt, if any, as the item's note).
  __TPlanItem top;
  top.Name = top.Title = QDir(info.absoluteFilePath()).dirName();
  // The root of a file system has no directory name, and an item needs one.
  if (top.Name.isEmpty()) top.Name = top.Title = QStringLiteral("top");
  top.Where = folder;
  top.Modified = ToEngineTime(info.lastModified());
  // Some file systems keep no creation time; the modification time then stands in for it.
  top.Created = ToEngineTime(info.birthTime().isValid() ? info.birthTime() : info.lastModified());
  bool haveNote = false;
  for (__TPlanFile &file : topFiles) {
    if (BelongsToRoot(file.Name)) {
      plan.RootFiles.append(file);
    } else if (!haveNote && (IsNoteFile(file.Name) || file.Name == KNoteName)) {
      // The first note in name order wins. With both note.rtf and note.txt at the top, note.rtf
      // becomes the note and note.txt stays an attachment, where a sub-folder holding both is an
      // error.
      haveNote = true;
      file.Name = KNoteName;
      top.Files.prepend(file);
    } else {
      top.Files.append(file);
    }
  }
  if (!top.Files.isEmpty()) {
    // Pages of the top folder name files of its sub-folders ("images/next.png"): those become
    // the first item's children, so that the item's pages reach them where they named them.
    const bool topHasPages = std::any_of(top.Files.begin(), top.Files.end(), [](const auto &f) {
      return f.Name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
             f.Name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
    });
    // The exchange empties plan.Items, so the top item ends up as the only one at the top level,
    // with the former top items as its children. This must come before the prepend, which stores a
    // copy of top.
    if (topHasPages) top.Items = std::exchange(plan.Items, {});
    plan.Items.prepend(top);
  }
  // Runs once the tree has its final shape, because the paths of renamed entries depend on where
  // the items ended up. The table below is built from plan.Renames and so has to follow it.
  TNameRules::CheckPlan(plan, warnings);
  if (!plan.Renames.isEmpty()) {
    TRenamedFiles table;
    for (const __TBuildPlan::TRename &rename : plan.Renames)
      table.Add(rename.FolderPath, rename.Original, rename.Stored);
    __TPlanFile file;
    file.Name = QString::fromLatin1(TRenamedFiles::TableName);
    file.Source = __TPlanFile::Inline;
    file.Text = table.Text();
    file.Where = folder;
    plan.RootFiles.append(file);
  }
  return plan;
}

// Appends the folder's files and child items to the two lists, calling itself for sub-folders. A
// note is put at the front of files, and later steps look for it there.
void TFolderTreeReader::ReadFolder(const QString &path, QList<__TPlanFile> &files,
                                   QList<__TPlanItem> &items, bool isRoot) {
  const QFileInfo self(path);
  const QString canonical = self.canonicalFilePath();
  // The set holds just the folders on the way down to this one. A link to a folder above is caught
  // by its canonical path, while two links side by side to the same folder are both read.
  if (FOpenFolders.contains(canonical))
    throw EOlvToolError(QStringLiteral("%1: the folder links back to a folder above it").arg(path));
  QDir dir(path);
  // A folder that cannot be listed would otherwise look empty and its contents would be missing
  // from the document without a word.
  if (!self.isReadable() || !self.isExecutable() || !dir.isReadable())
    throw EOlvToolError(QStringLiteral("%1: cannot read the folder").arg(path));
  FOpenFolders.insert(canonical);

  // System entries are asked for so that dangling links, pipes and sockets show up and are refused
  // below instead of being skipped silently.
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  QList<QFileInfo> sorted(entries.begin(), entries.end());
  // Plain string order does not depend on the locale: "B" comes before "a" on every machine.
  std::sort(sorted.begin(), sorted.end(), [](const QFileInfo &a, const QFileInfo &b) {
    return a.fileName() < b.fileName();
  });

  // A folder's own note.rtf or note.txt comes before its README.md.
  bool haveNote = false;
  // This needs a pass of its own: "README.md" sorts before "note.rtf", so the main loop would meet
  // it before knowing that the folder has a note.
  for (const QFileInfo &entry : sorted)
    if (!entry.isDir() && IsNoteFile(entry.fileName())) haveNote = !isRoot;
  bool haveMarkdownNote = false;
  for (const QFileInfo &entry : sorted) {
    if (entry.isDir() || entry.absoluteFilePath() == FOutput) continue;
    if (FMarkdown && IsMarkdownFile(entry.fileName())) {
      if (!entry.isFile() || !entry.isReadable())
        throw EOlvToolError(QStringLiteral("%1: cannot read the file").arg(entry.filePath()));
      // The top folder's note is chosen by Read, which prefers its note.rtf or note.txt.
      const bool rootHasNote =
          isRoot && std::any_of(sorted.begin(), sorted.end(),
                                [](const QFileInfo &e) { return IsNoteFile(e.fileName()); });
      // The first candidate in name order becomes the note; a second one, such as "index.md" after
      // "README.md", becomes an item in the second pass.
      if (!haveNote && !haveMarkdownNote && !rootHasNote && IsMarkdownNote(entry.fileName())) {
        haveMarkdownNote = true;
        __TPlanFile note = FileOf(entry);
        note.Source = __TPlanFile::Markdown;
        note.Name = KNoteName;
        files.prepend(note);
      }
      // Other Markdown files are left to the second pass, so they do not become attachments as
      // well.
      continue;
    }
    if (!entry.exists() || !entry.isFile())
      throw EOlvToolError(QStringLiteral("%1: not a regular file").arg(entry.filePath()));
    if (!entry.isReadable())
      throw EOlvToolError(QStringLiteral("%1: cannot read the file").arg(entry.filePath()));
    __TPlanFile file = FileOf(entry);
    if (!isRoot && IsNoteFile(entry.fileName())) {
      // A note already taken sits at the front under the stored name, which is how the second of
      // the two is noticed.
      if (files.size() && files.first().Name == KNoteName && files.first().Source != __TPlanFile::Markdown)
        throw EOlvToolError(QStringLiteral("%1: the folder holds both note.rtf and note.txt; "
                                           "keep one of them")
                                .arg(path));
      file.Name = KNoteName;
      files.prepend(file);
    } else {
      files.append(file);
    }
  }
  for (const QFileInfo &entry : sorted) {
    // The Markdown file taken as the note is recognised by its disk path at the front of files,
    // since its name has been replaced.
    if (FMarkdown && !entry.isDir() && IsMarkdownFile(entry.fileName()) &&
        !(files.size() && files.first().Source == __TPlanFile::Markdown &&
          files.first().DiskPath == entry.absoluteFilePath())) {
      items.append(MarkdownItem(entry));
      continue;
    }
    if (!entry.isDir()) continue;
    __TPlanItem item;
    item.Name = entry.fileName();
    item.Title = entry.fileName();
    item.Where = entry.filePath();
    item.Modified = ToEngineTime(entry.lastModified());
    item.Created = ToEngineTime(entry.birthTime().isValid() ? entry.birthTime()
                                                            : entry.lastModified());
    ReadFolder(entry.filePath(), item.Files, item.Items, false);
    items.append(item);
  }
  // Leaving the folder takes it off the path, so that a sibling link to it is not mistaken for a
  // loop.
  FOpenFolders.remove(canonical);
}

// Describes a plain attachment; for a Markdown note the callers then replace Source and Name but
// keep DiskPath, from which the text is read later.
__TPlanFile TFolderTreeReader::FileOf(const QFileInfo &info) const {
  __TPlanFile file;
  file.Name = info.fileName();
  file.Source = __TPlanFile::Disk;
  file.DiskPath = info.absoluteFilePath();
  file.Where = info.filePath();
  file.Modified = ToEngineTime(info.lastModified());
  file.Created = ToEngineTime(info.birthTime().isValid() ? info.birthTime() : info.lastModified());
  return file;
}

__TPlanItem TFolderTreeReader::MarkdownItem(const QFileInfo &info) const {
  __TPlanItem item;
  item.Name = info.fileName();
  item.Where = info.filePath();
  item.Modified = ToEngineTime(info.lastModified());
  item.Created = ToEngineTime(info.birthTime().isValid() ? info.birthTime() : info.lastModified());
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly))
    throw EOlvToolError(QStringLiteral("%1: cannot read the file: %2").arg(info.filePath(), file.errorString()));
  item.Title = TMarkdownRtf::FirstHeading(file.readAll());
  // Without a heading the title loses only the last suffix: "plan.v2.md" becomes "plan.v2". The
  // item's name keeps the suffix, so it does not clash with a folder called "plan".
  if (item.Title.isEmpty()) item.Title = info.completeBaseName();
  __TPlanFile note = FileOf(info);
  note.Source = __TPlanFile::Markdown;
  note.Name = KNoteName;
  item.Files.append(note);
  return item;
}
