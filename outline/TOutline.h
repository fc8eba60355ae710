#pragma once

#include <QByteArray>
#include <map>
#include <memory>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "TFindEntries.h"
#include "TOutlinePreload.h"
#include "vsk/vsk.h"

class IOutlineHost;
class QTreeWidgetItem;
class TAutoRemoveFile;
class TFindEntries;
class TMyTreeView;
class TVSK_DllWrapper;
class __TViewerOptions;

// The open document and its outline: every node of the tree stands for one engine folder below
// "\Organizer\data\", and its children for the folder's sub-folders in the engine's order. The
// main window owns one and hands it its tree, the options and itself as host.
class TOutline {
 public:
  static constexpr const char *RootPath = "\\Organizer\\data\\";
  static constexpr const char *TextFileName = "_~_~_notes.rtf";
  static constexpr const char *ApplicationName = "Arbora Viewer";

  // None of the pointers is owned; host may be null (every hook then does nothing).
  TOutline(TMyTreeView *tree, __TViewerOptions *options, IOutlineHost *host = nullptr);
  ~TOutline();
  TOutline(const TOutline &) = delete;
  TOutline &operator=(const TOutline &) = delete;

  // The engine to use; the main window keeps it alive longer than any open document.
  void SetEngine(TVSK_DllWrapper *dll) { FDll = dll; }
  TVSK_DllWrapper *Engine() const { return FDll; }
  vsk_handle Document() const { return FDocument; }
  const QString &DocumentPath() const { return FDocumentPath; }
  TMyTreeView *Tree() const { return FTree; }

  // "\Organizer\data\" and, from the top-level ancestor down to node, each engine name with a
  // backslash; the root path for no node.
  static QString ItemPath(QTreeWidgetItem *node);
  // The node of path, or the deepest existing ancestor named by it (names compared without
  // regard to case, the first of equal siblings winning); null when not even a top-level
  // node matches.
  QTreeWidgetItem *FindNodeByPath(const QString &path) const;
  // Whether node's folder is still in the document; when not, the engine's text is shown.
  bool ItemExists(QTreeWidgetItem *node) const;
  // Lists the files of an item folder into entries.FileNames (every one when showRemoved,
  // else those not marked removed); the notes file and names beginning with it are left out
  // unless "ShowDefaultFile" is set. -1 when the engine fails, else the number of names.
  int32_t EnumFiles(const QString &folderPath, TFindEntries *entries, bool showRemoved) const;
  // File lists leave out the notes file and names beginning with it unless "ShowDefaultFile"
  // is set: whether it is set, and whether name is such a name.
  bool ShowsNotesFile() const;
  static bool IsNotesFile(const QString &name);
  // Whether a folder name can be one step of an engine path: loading does not descend into a
  // name that is not, since its path would name another folder (an empty step, or several).
  static bool IsPathStep(const QString &name);
  // Shows the engine's last failure text; false when there was none.
  bool ShowEngineError() const;

  bool OpenDocument(const QString &path);
  void CloseDocument();
  // Reloads node's subtree from the engine (null: the whole tree).
  bool LoadItems(QTreeWidgetItem *node);
  // Appends parent's sub-folders at folderPath below parent (null: at the top level), with
  // their whole subtrees. On failure the nodes added so far stay.
  bool LoadChildren(QTreeWidgetItem *parent, const QString &folderPath);

  void Menu_OpenClick();
  void Menu_CloseClick();

  // The open dialog's filter as its pieces join, and as the name filters the dialog shows.
  static QString OpenDialogFilter();
  static QStringList OpenDialogNameFilters();

  // Temporary files that belong to the open document; they are removed when it closes.
  void AddDocTempFile(const QString &path);
  void ClearDocTempFiles();
  int DocTempFileCount() const { return static_cast<int>(FDocTempFiles.size()); }

 private:
  bool LoadSubtree(QTreeWidgetItem *parent, const QByteArray &folderPath, bool showRemoved);
  void DeleteNodes(QTreeWidgetItem *parent);
  void ReportDeleted(QTreeWidgetItem *node);
  void SetCaption(const QString &caption, const QString &applicationTitle);

  TMyTreeView *FTree;
  __TViewerOptions *FOptions;
  IOutlineHost *FHost;
  TVSK_DllWrapper *FDll = nullptr;
  vsk_handle FDocument = 0;
  // The folders a start-up preparation listed, used once by the first load of the document.
  TOutlinePreload::TFolders FPreparedFolders;
  QString FDocumentPath;
  std::vector<std::unique_ptr<TAutoRemoveFile>> FDocTempFiles;

  // What the open dialog offers again, for this run.
  QString FLastOpenFolder;
  QString FLastOpenName;
  int FOpenFilterIndex = 1;
};
