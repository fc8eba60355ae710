#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <memory>
#include <vector>

#include "AttachmentRules.h"
#include "TFileIconCache.h"
#include "TViewerFrame.h"
#include "vsk/vsk.h"

class IAttachmentHost;
class QAbstractItemView;
class QAction;
class QActionGroup;
class QItemSelectionModel;
class QListView;
class QMenu;
class QStackedLayout;
class QStandardItem;
class QTreeView;
class TAttachmentModel;
class TOutline;
class TVSK_DllWrapper;
class __TViewerOptions;

// The attachment pane: the files of one item, one row each, with their sizes, packing, times,
// types and icons; linked file entries describe the outside file they point to. One model is
// shown as large icons, small icons, a list or details, and the commands open, view and export
// the selected files.
class TFrame_Attachment : public TViewerFrame {
  Q_OBJECT

 public:
  enum TColumn {
    ColName,
    ColSize,
    ColPacked,
    ColRatio,
    ColModify,
    ColCreate,
    ColType,
    ColPackMethod,
    ColPackLevel,
    ColComment,
    ColLinkTo,
    ColumnCount
  };
  enum TViewStyle { ViewLarge = 0, ViewSmall = 1, ViewList = 2, ViewDetails = 3 };
  // Data of a row's first cell: the state glyph (-1 none, 0 linked and present, 1 linked and
  // missing) and the cache's image index.
  static constexpr int StateRole = Qt::UserRole + 1;
  static constexpr int ImageIndexRole = Qt::UserRole + 2;

  // None of the pointers is owned; outline and options outlive the pane. host may be null.
  TFrame_Attachment(TOutline *outline, __TViewerOptions *options, IAttachmentHost *host,
                    QWidget *parent = nullptr);
  ~TFrame_Attachment() override;

  // Fills the list with the files of the item at itemPath; true when at least one row was
  // built. Escape stops it, keeping the rows built so far.
  bool ListAttachments(const QString &itemPath);
  void AddAttachmentRow(vsk_handle file);
  // The state glyphs are shown exactly when a row is a linked file entry.
  void MarkLinkedRows(const QString &itemPath);
  void UpdateAttachmentStatus();
  // Selects, scrolls to and focuses the row of the file part of name; false when none. Given a
  // file's engine path, the list is first filled with that file's item when it shows another
  // (a hidden pane is not kept filled).
  bool LocateAttachment(const QString &name);
  void ApplyAttachmentOptions();
  // Empties the list.
  void Clear();

  int ViewStyle() const { return FViewStyle; }
  void SetViewStyle(int style);
  bool StateImagesShown() const { return FStateImagesShown; }
  int RowCount() const;
  QString Caption(int row) const;
  QString CellText(int row, int column) const;
  QList<int> SelectedRows() const;
  // The row the commands act on: the focused row when selected, else the first selected one;
  // -1 with no selection.
  int FocusedRow() const;
  void SelectRow(int row, bool select);
  TFileIconCache &IconCache() { return FIconCache; }
  QStandardItem *Item(int row, int column) const;
  static QPixmap StateGlyph(int state);

  // The commands.
  // Exports the selected stored files beside each other into the private temporary folder (they
  // stay until the document closes) and returns the disk path of the focused one (a linked
  // row's outside file); empty on failure, after saying why.
  QString PrepareSelectedForViewing();
  // The focused row's file as a program of the desktop can open it: a linked row's outside file,
  // or a copy of a stored one in this process's private folder in memory. Without such a folder
  // the copy goes to the private folder on disk, for a protected item only after the user has
  // agreed to a decrypted copy there. copied says whether the path is such a copy (it stays
  // until the document closes). Empty on failure or refusal, after saying why.
  QString PrepareFocusedForDesktop(bool &copied);
  // Writes the selected stored files into folder; the number written, -1 without a document.
  int ExportAttachments(const QString &folder);
  const QString &LastExportFolder() const { return FLastExportFolder; }

  // Handlers.
  void ListView1ContextPopup(const QPoint &at);
  void PopMenu_AttachmentsPopup();
  void Menu_ViewStyleClick(int style);
  void Menu_RefreshClick();
  void Menu_SelectAllClick();
  void Menu_InvertSelClick();
  void Menu_OpenWithShellClick();
  void Menu_OpenWithWebClick();
  void Menu_OpenWithRTFClick();
  void Menu_ExportToClick();
  void ListView1DblClick();
  // True when the key was one of the list's commands (or a variant of one that does nothing).
  bool ListView1KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void ListView1SelectItem();

  // The details view, and the view of the three icon styles; both show one model with one
  // selection.
  QTreeView *ListView1 = nullptr;
  QListView *ListView_Icons = nullptr;
  QMenu *PopMenu_Attachments = nullptr;
  QAction *Menu_ViewStyle = nullptr;
  QAction *Menu_ViewLarge = nullptr;
  QAction *Menu_ViewSmall = nullptr;
  QAction *Menu_ViewList = nullptr;
  QAction *Menu_ViewDetails = nullptr;
  QAction *Menu_Refresh = nullptr;
  QAction *Menu_ViewWith = nullptr;
  QAction *Menu_OpenWithShell = nullptr;
  QAction *Menu_OpenWithWeb = nullptr;
  QAction *Menu_OpenWithRTF = nullptr;
  QAction *Menu_ExportTo = nullptr;
  QAction *Menu_SelectAll = nullptr;
  QAction *Menu_InvertSel = nullptr;
  QAction *Menu_HideAttachment = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void BuildMenu();
  QAction *AddCommand(QMenu *menu, const char *name, const QString &caption, const QString &hint,
                      void (TFrame_Attachment::*handler)());
  QAbstractItemView *CurrentView() const;
  // What a row shows of one stored file, as the engine reports it.
  struct TFileFacts {
    vsk_handle File = 0;
    QString Name;
    QString Hint;
    qint64 Size = 0;
    qint64 Packed = 0;  // read for files that are not linked
    int32_t AppAttr = 0;
    int32_t PackMethod = 0;
    int32_t PackLevel = 0;
    vsk_time Created{};  // all zero when unknown
    vsk_time Modified{};
  };
  // The facts of one file, asked of the engine one by one.
  TFileFacts FactsOf(vsk_handle file) const;
  // The facts of the files of folder in its order, all in one pass of the engine; those the
  // outline hides (the notes file unless "ShowDefaultFile") are left out. False when the engine
  // cannot list them so.
  bool ListFiles(vsk_handle folder, std::vector<TFileFacts> &files) const;
  QList<QStandardItem *> BuildRow(const TFileFacts &file);
  const QString &PackName(int32_t method);
  const TVSK_DllWrapper *Engine() const;
  vsk_handle Document() const;
  QString SelectedItemPath() const;
  // Asks before a file whose type is not known to be harmless is handed to the desktop.
  bool MayOpen(const QString &path, const QString &caption) const;
  // Whether the item's folder or one above it has a password: its content is decrypted when read.
  bool IsProtectedItem(const QString &itemPath) const;

  TOutline *FOutline;
  __TViewerOptions *FOptions;
  IAttachmentHost *FHost;
  TAttachmentModel *FModel = nullptr;
  QItemSelectionModel *FSelection = nullptr;
  QStackedLayout *FViews = nullptr;
  QActionGroup *FStyleGroup = nullptr;
  TFileIconCache FIconCache;
  int FViewStyle = ViewDetails;
  bool FStateImagesShown = false;
  QString FLastExportFolder;
  QString FListedPath;  // the item path of the rows, with its final "\"; empty when none
  // Texts shared by the rows of a listing.
  AttachmentRules::TTimeTexts FTimeTexts;
  QHash<int32_t, QString> FPackNames;
};
