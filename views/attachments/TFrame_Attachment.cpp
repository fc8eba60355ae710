/*
 * Shows the files of an outline item in a details tree and an icon list, and carries out the
 * commands on them. A listing collects facts from the engine, BuildRow turns each file's facts
 * into cells, and one model with one shared selection feeds both views. Commands start from the
 * selected rows and the outline's current item, join both into an engine path and look the file up
 * again before they export it, open it or pass it to the host. Icons, time texts and pack names
 * are remembered between rows, and linked rows get their state glyph after the model is filled.
 */
#include "TFrame_Attachment.h"

#include <QAction>
#include <QActionGroup>
#include <QStandardItem>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMimeDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTreeView>
#include <QTreeWidgetItem>
#include <algorithm>
#include <exception>

#include "AttachmentRules.h"
#include "HintLine.h"
#include "IAttachmentHost.h"
#include "MsgBox.h"
#include "ReadStoredFile.h"
#include "ShellTools.h"
#include "TAttachmentModel.h"
#include "TFindEntries.h"
#include "TItemText.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"
#include "TWaitCursor.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

using namespace AttachmentRules;

namespace {

// The icon cache is emptied at the start of a listing once it holds more than this.
constexpr int kIconCacheLimit = 48;
// Stored files that carry their own icon are read for it only below this size.
constexpr int kOwnIconSizeLimit = 3072;
// Row numbers are taken modulo this, so it must not be 0. With 16, Escape is looked for at rows 0,
// 16, 32 and so on.
constexpr size_t kEscapeInterval = 16;

// The starting width and the header alignment of one column; the alignment of the cells comes from
// the model.
struct TColumnSpec {
  int width;
  Qt::Alignment alignment;
};
// Indexed by column number, so the entries must keep the order of the columns.
constexpr TColumnSpec kColumns[TFrame_Attachment::ColumnCount] = {
    {150, Qt::AlignLeft},  {60, Qt::AlignRight},   {60, Qt::AlignRight},  {60, Qt::AlignRight},
    {120, Qt::AlignLeft},  {120, Qt::AlignLeft},   {150, Qt::AlignLeft},  {100, Qt::AlignLeft},
    {80, Qt::AlignHCenter}, {150, Qt::AlignLeft},  {150, Qt::AlignLeft},
};

// The candidates carry their dot. Case is ignored and the last extension counts, so "A.TXT"
// matches ".txt" and "a.txt.gz" does not.
bool HasExtension(const QString &name, std::initializer_list<const char *> extensions) {
  const QString extension = TFileIconCache::ExtensionOf(name);
  for (const char *candidate : extensions)
    if (MyTools::SameTextAscii(extension, QString::fromLatin1(candidate))) return true;
  return false;
}

// The model gives each column its alignment, so a cell holds its text alone.
QStandardItem *Cell(const QString &text, Qt::Alignment) { return new QStandardItem(text); }

// The icon with the state glyph over its bottom-left corner, at both list sizes.
QIcon WithStateGlyph(const QIcon &icon, int state) {
  QIcon result;
  for (const int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    icon.paint(&painter, 0, 0, size, size);
    const QPixmap glyph = TFrame_Attachment::StateGlyph(state);
    // At size 16 the glyph is 10 pixels wide and starts at y = 6; at 32 it is 18 wide and starts
    // at y = 14.
    const int glyphSize = size / 2 + 2;
    painter.drawPixmap(0, size - glyphSize, glyphSize, glyphSize, glyph);
    // Painting ends before the pixmap is shared with the icon.
    painter.end();
    result.addPixmap(pixmap);
  }
  return result;
}

}  // namespace

// Builds the two views over one model, then the menu, and sets the view style last, because
// SetViewStyle uses the stack, both views and the selection.
TFrame_Attachment::TFrame_Attachment(TOutline *outline, __TViewerOptions *options,
                                     IAttachmentHost *host, QWidget *parent)
    : TViewerFrame(parent), FOutline(outline), FOptions(options), FHost(host) {
  setObjectName(QStringLiteral("Frame_Attachment"));
  FModel = new TAttachmentModel(this);

  ListView1 = new QTreeView(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setModel(FModel);
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  // Lets the tree measure one row and use its height for the others, which keeps long lists quick.
  ListView1->setUniformRowHeights(true);
  ListView1->setAllColumnsShowFocus(false);
  for (int column = 0; column < ColumnCount; ++column) {
    ListView1->header()->resizeSection(column, kColumns[column].width);
    FModel->horizontalHeaderItem(column)->setTextAlignment(kColumns[column].alignment);
  }
  ListView1->header()->setStretchLastSection(false);
  FSelection = ListView1->selectionModel();

  ListView_Icons = new QListView(this);
  ListView_Icons->setObjectName(QStringLiteral("ListView_Icons"));
  ListView_Icons->setModel(FModel);
  // setModel gave the list a selection model of its own. The view does not delete it when another
  // is set, so it is fetched before the swap and deleted after it. Sharing one selection keeps the
  // chosen rows when the style changes.
  QItemSelectionModel *own = ListView_Icons->selectionModel();
  ListView_Icons->setSelectionModel(FSelection);
  delete own;

  for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(ListView1),
                                  static_cast<QAbstractItemView *>(ListView_Icons)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees key presses before the view does, so ListView1KeyDown can take them.
    view->installEventFilter(this);
    // Scroll areas report this position in viewport coordinates, so the viewport has to map it to
    // the screen.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &at) { ListView1ContextPopup(view->viewport()->mapToGlobal(at)); });
    // The clicked index is not used; the handler asks FocusedRow, as it does for the Enter key.
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { ListView1DblClick(); });
  }
  connect(FSelection, &QItemSelectionModel::selectionChanged, this,
          &TFrame_Attachment::ListView1SelectItem);

  FViews = new QStackedLayout(this);
  FViews->setContentsMargins(0, 0, 0, 0);
  FViews->addWidget(ListView_Icons);
  FViews->addWidget(ListView1);
  BuildMenu();
  // Called directly rather than through Menu_ViewStyleClick, so building the pane does not write
  // to the options.
  SetViewStyle(ViewDetails);
}

TFrame_Attachment::~TFrame_Attachment() = default;

// ---- menu ----

QAction *TFrame_Attachment::AddCommand(QMenu *menu, const char *name, const QString &caption,
                                       const QString &hint, void (TFrame_Attachment::*handler)()) {
  QAction *action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  action->setStatusTip(hint);
  // The keys shown in the menu are carried out by the list's own key handler.
  action->setShortcutContext(Qt::WidgetShortcut);
  // With a null handler the caller connects the action itself, as the style entries and "Hide
  // Attachment Area" do.
  if (handler) connect(action, &QAction::triggered, this, handler);
  return action;
}

void TFrame_Attachment::BuildMenu() {
  PopMenu_Attachments = new QMenu(this);
  PopMenu_Attachments->setObjectName(QStringLiteral("PopMenu_Attachments"));
  // Check marks and enabled states are worked out just before the menu opens, so a change of
  // selection or document need not update them.
  connect(PopMenu_Attachments, &QMenu::aboutToShow, this,
          &TFrame_Attachment::PopMenu_AttachmentsPopup);

  auto *styles = new QMenu(QStringLiteral("View Style"), PopMenu_Attachments);
  Menu_ViewStyle = PopMenu_Attachments->addMenu(styles);
  Menu_ViewStyle->setObjectName(QStringLiteral("Menu_ViewStyle"));
  Menu_ViewStyle->setStatusTip(QStringLiteral("Change list view style"));
  FStyleGroup = new QActionGroup(this);
  // The position in this table becomes the style number, so the entries must follow the order from
  // ViewLarge to ViewDetails.
  const struct {
    const char *name;
    const char *caption;
    QAction **action;
  } styleEntries[] = {{"Menu_ViewLarge", "Large Icons", &Menu_ViewLarge},
                      {"Menu_ViewSmall", "Small Icons", &Menu_ViewSmall},
                      {"Menu_ViewList", "List", &Menu_ViewList},
                      {"Menu_ViewDetails", "Details", &Menu_ViewDetails}};
  for (int tag = 0; tag < 4; ++tag) {
    QAction *action = AddCommand(styles, styleEntries[tag].name,
                                 QLatin1String(styleEntries[tag].caption), QString(), nullptr);
    action->setCheckable(true);
    // PopMenu_AttachmentsPopup compares this number with FViewStyle to set the check mark.
    action->setData(tag);
    FStyleGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, tag] { Menu_ViewStyleClick(tag); });
    *styleEntries[tag].action = action;
  }

  Menu_Refresh = AddCommand(PopMenu_Attachments, "Menu_Refresh", QStringLiteral("Refresh"),
                            QStringLiteral("Refresh attachments"),
                            &TFrame_Attachment::Menu_RefreshClick);
  Menu_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
  PopMenu_Attachments->addSeparator();

  auto *viewWith = new QMenu(QStringLiteral("View With ..."), PopMenu_Attachments);
  Menu_ViewWith = PopMenu_Attachments->addMenu(viewWith);
  Menu_ViewWith->setObjectName(QStringLiteral("Menu_ViewWith"));
  Menu_ViewWith->setStatusTip(QStringLiteral("View with specified program"));
  Menu_OpenWithShell = AddCommand(
      viewWith, "Menu_OpenWithShell", QStringLiteral("Default Program"),
      QStringLiteral("View selected attachment within associated program defined in the desktop"),
      &TFrame_Attachment::Menu_OpenWithShellClick);
  viewWith->addSeparator();
  Menu_OpenWithWeb = AddCommand(viewWith, "Menu_OpenWithWeb", QStringLiteral("Web Browser"),
                                QStringLiteral("View selected attachment within embedded web browser"),
                                &TFrame_Attachment::Menu_OpenWithWebClick);
  Menu_OpenWithRTF = AddCommand(
      viewWith, "Menu_OpenWithRTF", QStringLiteral("RTF Viewer"),
      QStringLiteral("View selected attachment within integrated RTF viewer in-place"),
      &TFrame_Attachment::Menu_OpenWithRTFClick);
  Menu_ExportTo = AddCommand(PopMenu_Attachments, "Menu_ExportTo", QStringLiteral("Export to ..."),
                             QStringLiteral("Export selected attachment and store in specified folder"),
                             &TFrame_Attachment::Menu_ExportToClick);
  PopMenu_Attachments->addSeparator();
  Menu_SelectAll = AddCommand(PopMenu_Attachments, "Menu_SelectAll", QStringLiteral("Select All"),
                              QStringLiteral("Select all attachments"),
                              &TFrame_Attachment::Menu_SelectAllClick);
  Menu_SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  Menu_InvertSel = AddCommand(PopMenu_Attachments, "Menu_InvertSel",
                              QStringLiteral("Invert Selection"), QStringLiteral("Invert selection"),
                              &TFrame_Attachment::Menu_InvertSelClick);
  Menu_InvertSel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  PopMenu_Attachments->addSeparator();
  Menu_HideAttachment = AddCommand(PopMenu_Attachments, "Menu_HideAttachment",
                                   QStringLiteral("Hide Attachment Area"),
                                   QStringLiteral("Hide the attachment area"), nullptr);
  connect(Menu_HideAttachment, &QAction::triggered, this, [this] {
    if (FHost) FHost->ToggleAttachmentArea();
  });

  for (QMenu *menu : {PopMenu_Attachments, styles, viewWith}) {
    connect(menu, &QMenu::hovered, this, [this](QAction *action) {
      if (FHost) FHost->ShowMenuHint(action->statusTip());
    });
  }
}

void TFrame_Attachment::ListView1ContextPopup(const QPoint &at) {
  PopMenu_Attachments->popup(at);
}

void TFrame_Attachment::PopMenu_AttachmentsPopup() {
  for (QAction *action : FStyleGroup->actions())
    action->setChecked(action->data().toInt() == FViewStyle);
  // A document handle of 0 means that no document is open.
  const bool open = Engine() && Document() != 0;
  const bool selected = FSelection->hasSelection();
  const bool rows = RowCount() > 0;
  Menu_Refresh->setEnabled(open);
  Menu_ViewWith->setEnabled(selected);
  Menu_ExportTo->setEnabled(selected);
  // Depends on the host alone: without a selection the submenu that holds this entry is disabled
  // already.
  Menu_OpenWithWeb->setEnabled(FHost && FHost->BrowserAvailable());
  Menu_SelectAll->setEnabled(rows);
  Menu_InvertSel->setEnabled(rows);
}

// Applies the style and stores it in the options. ApplyAttachmentOptions calls SetViewStyle
// instead, so it does not write back what it has just read.
void TFrame_Attachment::Menu_ViewStyleClick(int style) {
  SetViewStyle(style);
  if (FOptions) FOptions->SetAttachViewStyle(style);
}

void TFrame_Attachment::SetViewStyle(int style) {
  // A number outside the known styles leaves the view as it is.
  if (style < ViewLarge || style > ViewDetails) return;
  FViewStyle = style;
  if (style == ViewDetails) {
    FViews->setCurrentWidget(ListView1);
  } else {
    // Small icons and the list share ListMode and differ in flow: small icons fill rows from left
    // to right, the list fills columns from top to bottom.
    ListView_Icons->setViewMode(style == ViewLarge ? QListView::IconMode : QListView::ListMode);
    ListView_Icons->setFlow(style == ViewList ? QListView::TopToBottom : QListView::LeftToRight);
    ListView_Icons->setWrapping(true);
    ListView_Icons->setResizeMode(QListView::Adjust);
    ListView_Icons->setIconSize(style == ViewLarge ? QSize(32, 32) : QSize(16, 16));
    // An empty size turns the fixed grid off, so small entries take the room their text needs.
    ListView_Icons->setGridSize(style == ViewLarge ? QSize(96, 64) : QSize());
    ListView_Icons->setMovement(QListView::Static);
    FViews->setCurrentWidget(ListView_Icons);
  }
  // The two views scroll independently, so the one now shown is brought to the current row.
  const QModelIndex current = FSelection->currentIndex();
  if (current.isValid()) CurrentView()->scrollTo(current);
}

QAbstractItemView *TFrame_Attachment::CurrentView() const {
  return FViewStyle == ViewDetails ? static_cast<QAbstractItemView *>(ListView1)
                                   : static_cast<QAbstractItemView *>(ListView_Icons);
}

void TFrame_Attachment::Menu_RefreshClick() {
  if (!FOutline || !FOutline->Tree()) return;
  // Goes by the outline's current item and not by FListedPath, so a refresh follows the outline
  // when the two differ.
  QTreeWidgetItem *node = FOutline->Tree()->currentItem();
  if (node) ListAttachments(TOutline::ItemPath(node));
}

void TFrame_Attachment::Menu_SelectAllClick() {
  if (RowCount() == 0) return;
  // Column 0 of the first and last row is enough, because the Rows flag widens the range to whole
  // rows. An empty model has no such indexes, hence the test before it.
  FSelection->select(QItemSelection(FModel->index(0, 0), FModel->index(RowCount() - 1, 0)),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFrame_Attachment::Menu_InvertSelClick() {
  if (RowCount() == 0) return;
  // Toggle flips each row in the range: with rows 0 and 2 of four selected, 1 and 3 are selected
  // afterwards.
  FSelection->select(QItemSelection(FModel->index(0, 0), FModel->index(RowCount() - 1, 0)),
                     QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// Returns true when the key is used up; false lets the view handle it.
bool TFrame_Attachment::ListView1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Other modifier bits are dropped. Enter on the number pad arrives with the keypad bit set and
  // must still count as unmodified.
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter with a modifier held does nothing at all.
      if (held == Qt::NoModifier) ListView1DblClick();
      return true;
    case Qt::Key_A:
      if (held == Qt::ControlModifier) {
        Menu_SelectAllClick();
        return true;
      }
      // Without Ctrl the letter goes on to the view, which searches the rows by typed text.
      return (held & Qt::ControlModifier) != 0;  // Ctrl+Shift+A and the like do nothing
    case Qt::Key_I:
      if (held == Qt::ControlModifier) {
        Menu_InvertSelClick();
        return true;
      }
      return false;
    case Qt::Key_F5:
      if (held == Qt::NoModifier) {
        Menu_RefreshClick();
        return true;
      }
      return false;
    default: return false;
  }
}

bool TFrame_Attachment::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == ListView1 || watched == ListView_Icons)) {
    auto *key = static_cast<QKeyEvent *>(event);
    // A key reported as used stops here, so the view's own handling, such as its Ctrl+A, does not
    // run as well.
    if (ListView1KeyDown(key->key(), key->modifiers())) return true;
  }
  return TViewerFrame::eventFilter(watched, event);
}

void TFrame_Attachment::ListView1SelectItem() { UpdateAttachmentStatus(); }

// ---- rows ----

const TVSK_DllWrapper *TFrame_Attachment::Engine() const {
  // A null outline gives a null engine. Code that has tested the engine may therefore use FOutline
  // without another test, as the export commands do.
  return FOutline ? FOutline->Engine() : nullptr;
}

vsk_handle TFrame_Attachment::Document() const { return FOutline ? FOutline->Document() : 0; }

QString TFrame_Attachment::SelectedItemPath() const {
  // Commands take the path from the outline's current item; without one the path is empty and they
  // stop.
  QTreeWidgetItem *node = FOutline && FOutline->Tree() ? FOutline->Tree()->currentItem() : nullptr;
  return node ? TOutline::ItemPath(node) : QString();
}

int TFrame_Attachment::RowCount() const { return FModel->rowCount(); }

QStandardItem *TFrame_Attachment::Item(int row, int column) const {
  return FModel->item(row, column);
}

QString TFrame_Attachment::Caption(int row) const { return CellText(row, ColName); }

QString TFrame_Attachment::CellText(int row, int column) const {
  // Row -1, which FocusedRow gives when nothing is selected, has no item and yields an empty text.
  const QStandardItem *item = FModel->item(row, column);
  return item ? item->text() : QString();
}

QList<int> TFrame_Attachment::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex &index : FSelection->selectedRows()) rows << index.row();
  // The selection model returns rows in the order of its ranges, so they are sorted into list
  // order: 5, 2, 3 becomes 2, 3, 5.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The row a command for a single file works on. The current row counts while it is selected,
// otherwise the topmost selected row does: with row 4 current but deselected, and rows 1 and 6
// selected, the result is 1. Without a selection it is -1.
int TFrame_Attachment::FocusedRow() const {
  const QModelIndex current = FSelection->currentIndex();
  if (current.isValid() && FSelection->isRowSelected(current.row())) return current.row();
  const QList<int> rows = SelectedRows();
  return rows.isEmpty() ? -1 : rows.first();
}

void TFrame_Attachment::SelectRow(int row, bool select) {
  // Without the Clear flag the other rows keep their state.
  FSelection->select(FModel->index(row, 0), (select ? QItemSelectionModel::Select
                                                    : QItemSelectionModel::Deselect) |
                                                QItemSelectionModel::Rows);
}

void TFrame_Attachment::Clear() {
  FModel->ClearRows();
  FStateImagesShown = false;
  // LocateAttachment compares with this path to decide whether to list again, so it must not
  // outlive the rows.
  FListedPath.clear();
}

// Replaces the rows with the files of itemPath and returns whether there are any. The old rows go
// first, so a failure at a later step leaves an empty list, and the early returns bring the status
// text in line with it.
bool TFrame_Attachment::ListAttachments(const QString &itemPath) {
  Clear();
  const TVSK_DllWrapper *dll = Engine();
  QString path = itemPath;
  // "\A" and "\A\" both become "\A\", the form in which LocateAttachment compares paths.
  if (!path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('\\');
  FListedPath = path;
  const vsk_handle folder =
      dll && Document() != 0 ? dll->vsk_get_folder(Document(), path.toUtf8().constData(), 0) : 0;
  if (folder == 0) {
    UpdateAttachmentStatus();
    return false;
  }
  // Removed files are always listed here, whatever the outline shows. An engine without the
  // one-pass listing gives the names first, then each file's facts one by one.
  std::vector<TFileFacts> files;
  TFindEntries names;
  const bool listed = ListFiles(folder, files);
  // The names are asked for only when the one-pass listing is not to be had. A successful listing
  // without files is taken as it is.
  if (!listed && FOutline->EnumFiles(path, &names, true) < 0) {
    UpdateAttachmentStatus();
    return false;
  }
  const size_t count = listed ? files.size() : names.FileNames.size();
  if (count == 0) {
    UpdateAttachmentStatus();
    return false;
  }
  {
    TAutoHintLine hint(QStringLiteral("Retrieving attachments ..."), true, false);
    MyTools::ShowProgress(static_cast<int>(count), QStringLiteral("Retrieving (Esc:Abort)"));
    // Emptied before the first row is built and not in between: rows keep image indexes, which
    // MarkLinkedRows looks up in the cache afterwards. The old rows are gone by now.
    if (FIconCache.Count() > kIconCacheLimit) FIconCache.Clear();
    // Starting afresh keeps the dates of earlier listings from piling up.
    FTimeTexts = AttachmentRules::TTimeTexts();
    std::vector<QList<QStandardItem *>> rows;
    rows.reserve(count);
    // Escape or a file without a handle ends the loop early; the rows built so far are still
    // shown.
    for (size_t i = 0; i < count; ++i) {
      // Escape is looked for every few rows: letting events run costs more than a row.
      if (i % kEscapeInterval == 0 && MyTools::EscPressed(this)) break;
      MyTools::StepProgress(1);
      // The one-pass listing brings the handles along; otherwise each file is looked up by name.
      const vsk_handle file =
          listed ? files[i].File
                 : dll->vsk_folder_getfile(folder, names.FileNames[i].Text.toUtf8().constData(), 0);
      if (file == 0) break;
      try {
        rows.push_back(listed ? BuildRow(files[i]) : BuildRow(FactsOf(file)));
      } catch (...) {
        // One row that cannot be built does not cost the others.
      }
    }
    FModel->AppendRows(rows);
  }
  // The dates and type names of this locale may be wider than these columns were made: they
  // grow to what they hold (never shrink, so a width the user chose stays when wide enough).
  for (const int column : {ColModify, ColCreate, ColType}) {
    // The cast is needed because QTreeView makes this method protected while the base class has it
    // public.
    const int needed = static_cast<QAbstractItemView *>(ListView1)->sizeHintForColumn(column);
    if (needed > ListView1->header()->sectionSize(column))
      ListView1->header()->resizeSection(column, needed);
  }
  UpdateAttachmentStatus();
  // Has to come after AppendRows, as it works on the items in the model.
  MarkLinkedRows(path);
  return RowCount() > 0;
}

void TFrame_Attachment::AddAttachmentRow(vsk_handle file) {
  // FactsOf and BuildRow use the engine without testing it, so the test is made here.
  if (!Engine() || Document() == 0) return;
  FModel->appendRow(BuildRow(FactsOf(file)));
}

// Collects one file's facts by separate engine calls, for engines without the one-pass listing.
// The engine must be present.
TFrame_Attachment::TFileFacts TFrame_Attachment::FactsOf(vsk_handle file) const {
  const TVSK_DllWrapper &dll = *Engine();
  TFileFacts facts;
  facts.File = file;
  facts.Name = QString::fromUtf8(dll.vsk_entry_getname(file));
  facts.Hint = QString::fromUtf8(dll.vsk_entry_gethint(file));
  facts.Size = dll.vsk_file_getsize(file, VSK_SIZE_STORED);
  facts.AppAttr = TItemText::IsLinkedFile(&dll, file) ? VSK_APPATTR_LINKED_FILE : 0;
  // A linked file is not asked for its packed size, times and pack method, since BuildRow shows a
  // dash or the outside file's values there.
  if (facts.AppAttr == 0) {
    facts.Packed = dll.vsk_file_getsize(file, VSK_SIZE_PACKED);
    // A result of 0 or less means no time was given. The struct is zeroed again, which makes an
    // invalid date and so an empty cell.
    if (dll.vsk_entry_gettime(&facts.Modified, file, VSK_TIME_MODIFIED) <= 0) facts.Modified = {};
    if (dll.vsk_entry_gettime(&facts.Created, file, VSK_TIME_CREATED) <= 0) facts.Created = {};
    facts.PackMethod = dll.vsk_file_getpackmethod(file);
    facts.PackLevel = dll.vsk_file_getpacklevel(file);
  }
  return facts;
}

// Fills files in a single engine pass. False means the engine lacks the function or the pass
// failed; files is then empty, so the caller can fall back to the names without meeting half a
// list.
bool TFrame_Attachment::ListFiles(vsk_handle folder, std::vector<TFileFacts> &files) const {
  struct TListSink {
    std::vector<TFileFacts> *Files;
    bool HideNotes;
  };
  files.clear();
  const TVSK_DllWrapper *dll = Engine();
  if (!dll || !dll->Slot(TVSK_DllWrapper::e_vsk_folder_enumfiles)) return false;
  // The engine takes a plain function, so the lambda captures nothing and gets its state through
  // context. Names and hints are copied at once, so nothing depends on how long info lives.
  auto take = [](const vsk_file_info *info, void *context) -> int32_t {
    auto &sink = *static_cast<TListSink *>(context);
    TFileFacts facts;
    facts.Name = QString::fromUtf8(info->name);
    if (sink.HideNotes && TOutline::IsNotesFile(facts.Name)) return 1;
    facts.File = info->file;
    facts.Hint = QString::fromUtf8(info->hint);
    facts.Size = info->size;
    facts.Packed = info->packed_size;
    // The mask keeps the linked bit alone, so AppAttr holds the same two values as in FactsOf.
    facts.AppAttr = info->app_attr & VSK_APPATTR_LINKED_FILE;
    facts.PackMethod = info->pack_method;
    facts.PackLevel = info->pack_level;
    facts.Created = info->created;
    facts.Modified = info->modified;
    sink.Files->push_back(std::move(facts));
    return 1;
  };
  // Without an outline to ask, notes files are hidden.
  TListSink sink{&files, !(FOutline && FOutline->ShowsNotesFile())};
  if (dll->vsk_folder_enumfiles(folder, take, &sink) < 0) {
    files.clear();
    return false;
  }
  return true;
}

// Asks the engine once for each method number. The reference points into the hash and must be used
// before the next insert; BuildRow copies the text into a cell straight away.
const QString &TFrame_Attachment::PackName(int32_t method) {
  auto name = FPackNames.constFind(method);
  if (name == FPackNames.cend())
    name = FPackNames.insert(method, QString::fromUtf8(Engine()->_get_packname(method)));
  return name.value();
}

// Turns a file's facts into one row of new items, which belong to the caller until a model takes
// them. Icon and type come from one of three sources: the target's name for a linked file, the
// stored bytes for a small file with its own icon, and the extension for the rest. The engine must
// be present.
QList<QStandardItem *> TFrame_Attachment::BuildRow(const TFileFacts &file) {
  const TVSK_DllWrapper &dll = *Engine();
  const QString &name = file.Name;
  const qint64 size = file.Size;
  const bool linked = (file.AppAttr & VSK_APPATTR_LINKED_FILE) != 0;
  QString sizeText = QString::number(size);
  // Stays when a link has an empty target, because IconByExtension then returns -1 without
  // touching the text.
  QString typeText = QStringLiteral("Unknown");
  QString modifyText = QStringLiteral("-");
  QString createText = QStringLiteral("-");
  QString target;
  // -1 marks an ordinary file, 0 a link whose target exists and 1 a link whose target is missing.
  int state = -1;
  int image = -1;

  if (linked) {
    __TLinkFileInfo info;
    const bool ok = TItemText::ReadLinkFile(&dll, file.File, &info, target);
    sizeText = QStringLiteral("-");
    // The desktop tells the kind by the name, so a missing target needs no stand-in file.
    image = TFileIconCache::HasOwnIcon(target) ? FIconCache.IconByFileName(target, typeText)
                                               : FIconCache.IconByExtension(target, typeText);
    // What the disk says about the target comes before what the link recorded.
    const QFileInfo outside(target);
    if (!target.isEmpty() && outside.exists()) {
      state = 0;
      sizeText = QString::number(outside.size());
      if (outside.lastModified().isValid()) modifyText = TimeText(outside.lastModified());
      if (outside.birthTime().isValid()) createText = TimeText(outside.birthTime());
    } else {
      state = 1;
      // info is used only when the link could be read; otherwise the dashes stay.
      if (ok) {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. A high half of 1 and a low half of 5 give 4294967301.
        sizeText = QString::number((qint64(info.SizeHigh) << 32) | info.SizeLow);
        const QDateTime written = MyTools::FileTimeToLocal(
            qint64((quint64(info.LastWriteTimeHigh) << 32) | info.LastWriteTimeLow));
        const QDateTime created = MyTools::FileTimeToLocal(
            qint64((quint64(info.CreationTimeHigh) << 32) | info.CreationTimeLow));
        if (written.isValid()) modifyText = TimeText(written);
        if (created.isValid()) createText = TimeText(created);
      }
    }
  } else if (TFileIconCache::HasOwnIcon(name) && size < kOwnIconSizeLimit &&
             IsPlainFileName(name)) {
    // A cached name saves reading the stored bytes. Both calls search with the same text, so a hit
    // here is a hit in IconByFileName. Files of up to 3071 bytes come this way.
    if (FIconCache.IsCached(name)) {
      image = FIconCache.IconByFileName(name, typeText);
    } else {
      QByteArray content;
      MyTools::ReadStoredFile(dll, file.File, kOwnIconSizeLimit, content);
      // If content is empty, IconByContent takes the icon of the file's kind.
      image = FIconCache.IconByContent(name, content, typeText);
    }
  } else {
    image = FIconCache.IconByExtension(name, typeText);
  }

  // A cell's place in this list becomes its column, so both branches below must add the same
  // number of cells in column order.
  QList<QStandardItem *> row;
  row.reserve(ColumnCount);
  auto *caption = new QStandardItem(FIconCache.Icon(image), name);
  // Kept on the name cell so that MarkLinkedRows can draw the glyph later without asking the
  // engine again.
  caption->setData(state, StateRole);
  caption->setData(image, ImageIndexRole);
  row << caption;
  row << Cell(sizeText, Qt::AlignRight);
  if (linked) {
    row << Cell(QStringLiteral("-"), Qt::AlignRight) << Cell(QStringLiteral("-"), Qt::AlignRight);
    row << Cell(modifyText, Qt::AlignLeft) << Cell(createText, Qt::AlignLeft);
    row << Cell(typeText, Qt::AlignLeft) << Cell(QStringLiteral("-"), Qt::AlignLeft)
        << Cell(QStringLiteral("-"), Qt::AlignHCenter);
  } else {
    row << Cell(QString::number(file.Packed), Qt::AlignRight)
        << Cell(RatioText(size, file.Packed), Qt::AlignRight);
    // A time the engine could not give is all zero, which is no date: an empty text.
    row << Cell(FTimeTexts.EngineTimeText(file.Modified), Qt::AlignLeft)
        << Cell(FTimeTexts.EngineTimeText(file.Created), Qt::AlignLeft);
    row << Cell(typeText, Qt::AlignLeft) << Cell(PackName(file.PackMethod), Qt::AlignLeft)
        << Cell(QString::number(file.PackLevel), Qt::AlignHCenter);
  }
  // The target stays empty for a file that is not linked.
  row << Cell(file.Hint, Qt::AlignLeft) << Cell(target, Qt::AlignLeft);
  return row;
}

void TFrame_Attachment::MarkLinkedRows(const QString &itemPath) {
  Q_UNUSED(itemPath);  // each row knows whether it is linked since it was built
  // The first pass counts the linked rows to set FStateImagesShown; the second, which changes
  // icons, is left out when there are none.
  int linked = 0;
  for (int row = 0; row < RowCount(); ++row)
    if (FModel->item(row, ColName)->data(StateRole).toInt() >= 0) ++linked;
  FStateImagesShown = linked > 0;
  if (!FStateImagesShown) return;
  for (int row = 0; row < RowCount(); ++row) {
    QStandardItem *item = FModel->item(row, ColName);
    const int state = item->data(StateRole).toInt();
    // Starts from the cached icon and not from the item's present one, so a repeated call does not
    // draw a glyph over a glyph.
    if (state >= 0)
      item->setIcon(WithStateGlyph(FIconCache.Icon(item->data(ImageIndexRole).toInt()), state));
  }
}

QPixmap TFrame_Attachment::StateGlyph(int state) {
  // Drawn here: a green link mark for a present outside file, a red cross for a missing one.
  constexpr int kSize = 32;
  // Drawn once at 32 pixels; WithStateGlyph scales it to 10 or 18.
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(state == 0 ? QColor(0x2e, 0x8b, 0x3a) : QColor(0xc6, 0x28, 0x28));
  // The white pen is 2 wide and centred on the edge, so a circle inset by 1 just fills the pixmap
  // without being cut.
  painter.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
  painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  if (state == 0) {
    // An arrow leaving a corner: the row points elsewhere.
    painter.drawLine(QPointF(10, 22), QPointF(22, 10));
    painter.drawPolyline(QPolygonF({QPointF(13, 10), QPointF(22, 10), QPointF(22, 19)}));
  } else {
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
  }
  return pixmap;
}

void TFrame_Attachment::UpdateAttachmentStatus() {
  // With two of seven rows selected the text is "2 / 7 ", without a selection "7 ", and for an
  // empty list nothing.
  if (!FHost) return;
  const int selected = static_cast<int>(FSelection->selectedRows().size());
  const int total = RowCount();
  if (selected > 0)
    FHost->SetAttachmentStatus(QStringLiteral("%1 / %2 ").arg(selected).arg(total));
  else if (total > 0)
    FHost->SetAttachmentStatus(QStringLiteral("%1 ").arg(total));
  else
    FHost->SetAttachmentStatus(QString());
}

bool TFrame_Attachment::LocateAttachment(const QString &name) {
  // Either kind of slash splits the name: "\A\b.txt" gives the item path "\A\" and the file
  // "b.txt". Without a slash the position is -1, the path is empty and the rows already shown are
  // searched.
  const qsizetype slash =
      qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
  const QString fileName = name.mid(slash + 1);
  const QString itemPath = name.left(slash + 1);
  // Lists again only for a path that begins at the root and differs from the listed one. If that
  // listing fails no rows are left, and the search below ends with false.
  if (MyTools::StartsWithAscii(itemPath, QString::fromLatin1(TOutline::RootPath)) &&
      !MyTools::SameTextAscii(itemPath, FListedPath))
    ListAttachments(itemPath);
  for (int row = 0; row < RowCount(); ++row) {
    if (!MyTools::SameTextAscii(Caption(row), fileName)) continue;
    const QModelIndex index = FModel->index(row, 0);
    // Adds the row to the selection and then makes it current without changing the selection
    // again, so FocusedRow returns this row.
    FSelection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FSelection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    CurrentView()->scrollTo(index, QAbstractItemView::EnsureVisible);
    return true;
  }
  return false;
}

void TFrame_Attachment::ApplyAttachmentOptions() {
  if (!FOptions) return;
  const QString description = FOptions->AttachmentFont();
  // One option text describes both the font and its colour.
  const QFont font = MyTools::DecodeQFont(description, QStringLiteral("MS Sans Serif"), 8);
  const QColor text = MyTools::ColorToQColor(MyTools::DecodeFontColor(description, 0));
  const QColor background = MyTools::ColorToQColor(FOptions->AttachBkColor());
  for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(ListView1),
                                  static_cast<QAbstractItemView *>(ListView_Icons)}) {
    view->setFont(font);
    // The view's palette is copied, changed and set again, so its other colours stay as they are.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, background);
    view->setPalette(palette);
    view->setStatusTip(FHost ? FHost->IdleBannerText() : QString());
  }
  const int style = FOptions->AttachViewStyle();
  // A stored style outside the known range leaves the present view in place.
  if (style >= ViewLarge && style <= ViewDetails) SetViewStyle(style);
}

// ---- commands ----

QString TFrame_Attachment::PrepareSelectedForViewing() {
  // Copies the selected stored files to the temporary folder and returns the path to show for the
  // focused row: its copy, or the outside target of a linked file. An empty result means there is
  // nothing to show; a failed export or a missing target has then been reported to the user.
  const TVSK_DllWrapper *dll = Engine();
  const QList<int> selected = SelectedRows();
  if (!dll || Document() == 0 || selected.isEmpty()) return QString();
  TAutoHintLine hint(QStringLiteral("Retrieving data ..."), true, false);
  const QString itemPath = SelectedItemPath();
  const QString temp = MyTools::InstanceTempFolder();
  if (itemPath.isEmpty() || temp.isEmpty()) return QString();
  // Every selected file goes beside the others, so that pages among them find each other.
  for (const int row : selected) {
    const QString caption = Caption(row);
    // The name is appended to the folder as it stands, so it must not contain anything that leads
    // out of it.
    if (!IsPlainFileName(caption)) continue;
    const QString source = JoinEnginePath(itemPath, caption);
    // A linked file has its data outside the document, so there is nothing to copy.
    if (TItemText::IsLinkedFile(dll, dll->vsk_get_file(Document(), source.toUtf8().constData(), 0)))
      continue;
    const QString target = temp + caption;
    // The engine path is given in UTF-8, the disk path in the encoding of the file system.
    if (dll->vsk_export_file(Document(), source.toUtf8().constData(),
                             QFile::encodeName(target).constData()) < 0) {
      FOutline->ShowEngineError();
      // One failed export ends the whole command; the copies made before it are already registered
      // with the outline.
      return QString();
    }
    FOutline->AddDocTempFile(target);
  }
  const int focused = FocusedRow();
  const QString caption = Caption(focused);
  const vsk_handle file =
      dll->vsk_get_file(Document(), JoinEnginePath(itemPath, caption).toUtf8().constData(), 0);
  if (TItemText::IsLinkedFile(dll, file)) {
    const QString target = TItemText::GetLinkTarget(dll, file);
    if (target.isEmpty() || !QFileInfo::exists(target)) {
      MyTools::MsgBox(QStringLiteral("File doesn't exist '") + target + QStringLiteral("'."));
      return QString();
    }
    return target;
  }
  // The loop above skipped such a name, so no copy of it exists.
  if (!IsPlainFileName(caption)) return QString();
  const QString path = temp + caption;
  // Runs after the export, when the page already lies in the folder its references are to join.
  if (FHost && HasExtension(caption, {".htm", ".html"})) FHost->ExportPageReferences(itemPath, path);
  return path;
}

// Asks from the root downwards: for "\A\B\" these are "\", "\A\" and "\A\B\". An answer other than
// 0, a negative one too, counts as protected. The caller has to make sure that a document is open.
bool TFrame_Attachment::IsProtectedItem(const QString &itemPath) const {
  const TVSK_DllWrapper *dll = Engine();
  if (!dll) return false;
  // The root's password is the document's; each folder on the way may have one of its own.
  QString folder = QStringLiteral("\\");
  if (dll->vsk_isfolder_protected(Document(), folder.toUtf8().constData()) != 0) return true;
  for (const QString &name : itemPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    folder += name + QLatin1Char('\\');
    if (dll->vsk_isfolder_protected(Document(), folder.toUtf8().constData()) != 0) return true;
  }
  return false;
}

QString TFrame_Attachment::PrepareFocusedForDesktop(bool &copied) {
  // Set before the first return. It turns true only for a copy made here, so the caller can delete
  // that copy and yet leaves a linked file's own target alone.
  copied = false;
  const TVSK_DllWrapper *dll = Engine();
  const int focused = FocusedRow();
  const QString itemPath = SelectedItemPath();
  if (!dll || Document() == 0 || focused < 0 || itemPath.isEmpty()) return QString();
  const QString caption = Caption(focused);
  // Kept in a variable because both the lookup and the export need the pointer.
  const QByteArray source = JoinEnginePath(itemPath, caption).toUtf8();
  const vsk_handle file = dll->vsk_get_file(Document(), source.constData(), 0);
  if (TItemText::IsLinkedFile(dll, file)) {
    const QString target = TItemText::GetLinkTarget(dll, file);
    if (target.isEmpty() || !QFileInfo::exists(target)) {
      MyTools::MsgBox(QStringLiteral("File doesn't exist '") + target + QStringLiteral("'."));
      return QString();
    }
    return target;
  }
  if (!IsPlainFileName(caption)) return QString();
  // Another program needs the file by name; in memory it never reaches a disk.
  QString folder = MyTools::MemoryInstanceTempFolder();
  // The disk is the second choice. An unprotected file goes there without a question; for a
  // protected one the user has to agree, with No as the default button.
  if (folder.isEmpty()) {
    folder = MyTools::InstanceTempFolder();
    if (folder.isEmpty()) return QString();
    if (IsProtectedItem(itemPath) &&
        MyTools::MsgBox(QStringLiteral("'%1' belongs to a password-protected item. This system "
                                       "offers no temporary folder in memory, so the program "
                                       "that opens it needs a decrypted copy on the disk "
                                       "(in %2), where it may remain recoverable after it is "
                                       "removed.\n\nWrite the decrypted copy?")
                            .arg(caption, folder),
                        MyTools::MsgBoxYesNo | MyTools::MsgBoxIconWarning |
                            MyTools::MsgBoxDefaultButton2) != MyTools::ButtonYes)
      return QString();
  }
  TAutoHintLine hint(QStringLiteral("Retrieving data ..."), true, false);
  const QString target = folder + caption;
  if (dll->vsk_export_file(Document(), source.constData(), QFile::encodeName(target).constData()) <
      0) {
    FOutline->ShowEngineError();
    return QString();
  }
  // Registered only once the copy exists.
  FOutline->AddDocTempFile(target);
  copied = true;
  return target;
}

bool TFrame_Attachment::MayOpen(const QString &path, const QString &caption) const {
  if (IsPassiveFile(path)) return true;
  // The type is told from the file to be opened, while the caption is the name in the list; for a
  // linked file the two names may differ.
  const QString type = QMimeDatabase().mimeTypeForFile(path).comment();
  return MyTools::MsgBox(QStringLiteral("'%1' (%2) is not a kind of file known to be harmless. "
                                        "The program the desktop opens it with may run what it "
                                        "contains, with all your rights on this computer.\n\n"
                                        "Open it?")
                             .arg(caption, type),
                         MyTools::MsgBoxYesNo | MyTools::MsgBoxIconWarning |
                             MyTools::MsgBoxDefaultButton2) == MyTools::ButtonYes;
}

void TFrame_Attachment::Menu_OpenWithShellClick() {
  if (FocusedRow() < 0) return;
  bool copied = false;
  const QString path = PrepareFocusedForDesktop(copied);
  // A link may point to a folder, which passes the existence test made earlier; it is not opened.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  if (!MayOpen(path, Caption(FocusedRow()))) {
    // A copy nobody will open goes at once.
    if (copied) QFile::remove(path);
    return;
  }
  if (!FHost || FHost->OpenWithDesktop(path)) return;
  // The desktop has started nothing, so no program is using the copy.
  if (copied) QFile::remove(path);
  if (MyTools::MsgBox(QStringLiteral("No program is set to open '%1'. Do you want to save it to a "
                                     "folder with \"Export to ...\"?")
                          .arg(Caption(FocusedRow())),
                      MyTools::MsgBoxYesNo | MyTools::MsgBoxIconInformation) == MyTools::ButtonYes)
    Menu_ExportToClick();
}

void TFrame_Attachment::Menu_OpenWithWebClick() {
  // A double click arrives here without passing the menu, whose entry may be disabled.
  if (!FHost || !FHost->BrowserAvailable()) return;
  const int focused = FocusedRow();
  const QString itemPath = SelectedItemPath();
  if (focused < 0 || itemPath.isEmpty()) return;
  // The browser reads the file from the document: nothing goes to disk for it.
  FHost->ShowFileInBrowser(itemPath, Caption(focused));
}

void TFrame_Attachment::Menu_OpenWithRTFClick() {
  const int focused = FocusedRow();
  if (!Engine() || Document() == 0 || focused < 0 || SelectedItemPath().isEmpty() || !FHost)
    return;
  TWaitCursor wait;
  const QString caption = Caption(focused);
  // Names with a known text extension go straight on. For others the user is asked, and Cancel
  // counts like No.
  if (!HasExtension(caption, {".txt", ".rtf", ".html", ".htm", ".ini", ".cpp", ".hpp", ".c", ".h",
                              ".pas", ".java", ".csv", ".log", ".bat", ".xml", ".php", ".php3",
                              ".diz"})) {
    const int answer = MyTools::MsgBox(
        QStringLiteral("The integratd RTF editor can only be used to edit text files, while editing "
                       "a binary file in a text editor may destroy the binary. Are you sure the "
                       "file '%1' is textual?")
            .arg(caption),
        MyTools::MsgBoxYesNoCancel | MyTools::MsgBoxIconQuestion);
    if (answer != MyTools::ButtonYes) return;
  }
  FHost->ShowItemFileAsText(caption);
}

void TFrame_Attachment::ListView1DblClick() {
  // The rules are tried in order. With the browser "a.html" opens there, without it in the text
  // pane; "a.png" without the browser goes to the desktop's program.
  const int focused = FocusedRow();
  if (focused < 0) return;
  const QString caption = Caption(focused);
  // Without the browser, pages and pictures go on to the next rule that fits them.
  const bool browser = FHost && FHost->BrowserAvailable();
  if (browser && HasExtension(caption, {".html", ".htm", ".mht", ".xml", ".jpg", ".gif", ".png"}))
    Menu_OpenWithWebClick();
  else if (HasExtension(caption, {".txt", ".rtf", ".html", ".htm", ".ini", ".xml"}))
    Menu_OpenWithRTFClick();
  else
    Menu_OpenWithShellClick();
}

void TFrame_Attachment::Menu_ExportToClick() {
  const QString folder = MyTools::BrowseForFolder(
      this, QStringLiteral("Please select a folder exporting to."), FLastExportFolder);
  // An empty folder means the dialog was cancelled, and the remembered folder stays.
  if (folder.isEmpty()) return;
  FLastExportFolder = folder;
  ExportAttachments(folder);
}

// Writes the selected files to folder and returns how many were written: 0 without a selection, -1
// without an open document. Rows that are skipped or fail are not counted.
int TFrame_Attachment::ExportAttachments(const QString &folder) {
  const TVSK_DllWrapper *dll = Engine();
  if (!dll || Document() == 0) return -1;
  const QString itemPath = SelectedItemPath();
  const QList<int> selected = SelectedRows();
  if (selected.isEmpty() || itemPath.isEmpty()) return 0;
  TAutoHintLine hint(QStringLiteral("Exporting attachments ..."), true, false);
  MyTools::ShowProgress(static_cast<int>(selected.size()), QStringLiteral("Exporting (Esc:Abort)"));
  // The notice about links appears once per run, however many links are selected.
  bool linkedReported = false;
  int written = 0;
  for (const int row : selected) {
    // Asked before each file, so those already written stay complete and are counted.
    if (MyTools::EscPressed(this)) {
      MyTools::MsgBox(QStringLiteral("Cancelled by user"));
      break;
    }
    MyTools::StepProgress(1);
    const QString caption = Caption(row);
    if (!IsPlainFileName(caption)) continue;
    const QByteArray source = JoinEnginePath(itemPath, caption).toUtf8();
    const QString target = MyTools::JoinPath(folder, caption);
    const vsk_handle file = dll->vsk_get_file(Document(), source.constData(), 0);
    if (file == 0) continue;
    if (TItemText::IsLinkedFile(dll, file)) {
      if (!linkedReported)
        MyTools::MsgBox(QStringLiteral("Arbora Viewer ignores all shortcuts when exporting! Please "
                                       "straight copy/move original files in the file manager."),
                        MyTools::MsgBoxOk | MyTools::MsgBoxIconInformation);
      linkedReported = true;
      continue;
    }
    const QFileInfo existing(target);
    // exists() follows a symbolic link, so one whose target is missing is noticed by isSymLink
    // alone; without that test it would be replaced unasked.
    if (existing.exists() || existing.isSymLink()) {
      const int answer = MyTools::MsgBox(
          QStringLiteral("File exists: ' %1 '. Overwrite it?").arg(target),
          MyTools::MsgBoxYesNoCancel | MyTools::MsgBoxIconQuestion | MyTools::MsgBoxDefaultButton2);
      // No skips this file and goes on with the next; Cancel ends the run, and the count so far is
      // still returned.
      if (answer == MyTools::ButtonNo) continue;
      if (answer != MyTools::ButtonYes) break;
    }
    // The engine writes beside the target and renames over it only when complete.
    if (dll->vsk_export_file(Document(), source.constData(), QFile::encodeName(target).constData()) <
        0) {
      FOutline->ShowEngineError();
      continue;
    }
    // The time is set after the export, since writing the file would change it again. Milliseconds
    // are kept here, unlike in the list. A time that cannot be read or set does not stop the file
    // from counting as written.
    vsk_time time{};
    if (dll->vsk_entry_gettime(&time, file, VSK_TIME_MODIFIED) > 0)
      SetModifyTime(target, QDateTime(QDate(time.year, time.month, time.day),
                                      QTime(time.hour, time.minute, time.second, time.millisecond)));
    ++written;
  }
  return written;
}
