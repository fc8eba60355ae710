/*
 * Builds the viewer's main window and connects the outline tree with the panes, the visit history,
 * the search and the engine. A selection first passes MyTreeView1Changing, which may refuse it and
 * records the visit; MyTreeView1Change then fills the panes through ShowItem and posts a count of
 * the sub-items. Menus, toolbar and shortcuts end in the same handlers, while AppIdle and the
 * popup slots read check marks and enabled states back from the window's state. Start-up work that
 * must wait for the event loop is posted as private events to event(). Helpers point at one
 * another, so creation and Shutdown keep a fixed order.
 */
#include "TMainForm.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QToolTip>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "MsgBox.h"
#include "TAutoRemoveFile.h"
#include "TAutoTempState.h"
#include "TCommandLine.h"
#include "TDlgBox_About.h"
#include "TDlgBox_Options.h"
#include "TEngineStartup.h"
#include "TExeConverter.h"
#include "TFindEntries.h"
#include "TFrame_Attachment.h"
#include "TFrame_ItemLink.h"
#include "TFrame_RTFViewer.h"
#include "TItemLinks.h"
#include "TFrame_WebBrowser.h"
#include "TItemText.h"
#include "TMyTreeView.h"
#include "ProductInfo.h"
#include "TNodeIcons.h"
#include "TOutline.h"
#include "TOutlineCommands.h"
#include "TRecentDocMenu.h"
#include "TSelfViewer.h"
#include "TVSK_DllWrapper.h"
#include "TVisitHistory.h"
#include "TWebPageComposer.h"
#include "TextUtils.h"

namespace {

// A message the window posts to itself.
class TPrivateEvent : public QEvent {
 public:
  // The message number is added to QEvent::User to form the event type, and event() makes the same
  // sum to recognise it. event() then casts to this class without a check, so an event with one of
  // these types must be a TPrivateEvent.
  TPrivateEvent(int message, int wParam)
      : QEvent(static_cast<QEvent::Type>(int(QEvent::User) + message)), FWParam(wParam) {}
  int WParam() const { return FWParam; }

 private:
  int FWParam;
};

// Returns at once; the message is handled when the event loop next delivers posted events. Qt owns
// the event from here on and deletes it after delivery.
void PostPrivateMessage(QObject *target, int message, int wParam) {
  QCoreApplication::postEvent(target, new TPrivateEvent(message, wParam));
}

// The panel has no parent yet; it is taken over by the splitter or layout it is added to. A panel
// made without content still gets its layout, which the constructor later uses to insert a frame.
QWidget *NewPanel(const char *name, QWidget *content = nullptr) {
  auto *panel = new QWidget;
  panel->setObjectName(QLatin1String(name));
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
  return panel;
}

// The stretch factors give extra room to the first widget while the second keeps its size. A
// splitter that needs it the other way round sets them again, as BuildLayout does for Splitter1.
QSplitter *NewSplitter(const char *name, Qt::Orientation orientation, QWidget *first,
                       QWidget *second) {
  auto *splitter = new QSplitter(orientation);
  splitter->setObjectName(QLatin1String(name));
  splitter->setOpaqueResize(true);          // resizes live
  splitter->setChildrenCollapsible(false);  // never snaps an area closed
  splitter->addWidget(first);
  splitter->addWidget(second);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  return splitter;
}

// The short part of a hint goes to the tooltip, the long part to the hint line.
void ApplyHint(QAction *action, const QString &hint) {
  // "Go Back|Go back to the last visited item" gives the tooltip "Go Back" and the rest as the
  // hint; "Search Above" has no bar and serves as both.
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  action->setToolTip(bar < 0 ? hint : hint.left(bar));
  action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The locale's long time format without its time zone: engine times are the local time of the
// machine that wrote them, so the zone of this machine would be a false statement.
QString LongTimeFormatWithoutZone(const QLocale &locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString result;
  bool quoted = false;
  // Text between single quotes is literal in a Qt time format, so a t in there stays. "h:mm:ss AP
  // t" becomes "h:mm:ss AP", as simplified() also removes the blank left where the zone stood.
  for (const QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    result += c;
  }
  return result.simplified();
}

const char *const NotAvailable = "This command is not available in this version.";

}  // namespace

// Helpers are handed raw pointers to the outline, the options and the panes, so each is created
// after the objects it receives. An empty program path or engine folder in setup falls back to the
// running executable and its folder.
TMainForm::TMainForm(const TSetup &setup) : FParameters(setup.parameters) {
  FProgramPath = setup.programPath.isEmpty() ? QCoreApplication::applicationFilePath()
                                             : setup.programPath;
  FSelfViewer = std::make_unique<TSelfViewer>();
  FExeConverter = std::make_unique<TExeConverter>(this);
  // Window set-up.
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QLatin1String(Title));
  MyTools::SetApplicationTitle(QLatin1String(Title));
  resize(573, 430);
  setMinimumSize(300, 200);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  // Must come before the frames below: it creates the tree and the panels that become their
  // parents.
  BuildLayout();
  FOutline = std::make_unique<TOutline>(MyTreeView1, &FOptions, this);
  Frame_RTFViewer = new TFrame_RTFViewer(&FOptions, this, Panel_Viewer);
  Panel_Viewer->layout()->addWidget(Frame_RTFViewer);
  FItemText = std::make_unique<TItemText>(FOutline.get(), Frame_RTFViewer, this);
  FNodeIcons = std::make_unique<TNodeIcons>(FOutline.get(), &FOptions);
  FHistory = std::make_unique<TVisitHistory>(MyTreeView1);
  Frame_ItemLink = new TFrame_ItemLink(FOutline.get(), &FOptions, Panel_ItemLink);
  Panel_ItemLink->layout()->addWidget(Frame_ItemLink);
  Frame_ItemLink->SetIdleBanner(IdleBanner());
  FItemLinks = std::make_unique<TItemLinks>(FOutline.get(), Frame_ItemLink,
                                            [this] { return ItemLinkAreaVisible(); });
  connect(Frame_ItemLink, &TFrame_ItemLink::LinkStatusChanged, this, &TMainForm::SetLinkStatus);
  connect(Frame_ItemLink, &TFrame_ItemLink::HideLinkAreaRequested, this,
          &TMainForm::Menu_ItemLinkAreaClick);
  FWebPage = std::make_unique<TWebPageComposer>(FOutline.get(), &FOptions, this);
  Frame_Attachment = new TFrame_Attachment(FOutline.get(), &FOptions, this, Panel_Attachment);
  Panel_Attachment->layout()->addWidget(Frame_Attachment);
  FSearch = std::make_unique<TMainSearch>(FOutline.get(), Frame_RTFViewer, &FOptions, SearchWindow());
  SetTextPaneVisible(true);
  connect(MyTreeView1, &TMyTreeView::Changing, this, &TMainForm::MyTreeView1Changing);
  connect(MyTreeView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *current) { MyTreeView1Change(current); });
  FRecentDocs = new TRecentDocMenu(
      &FOptions, [this](const QString &path) { return OpenDocument(path); }, this);
  // FRecentDocs has to exist by now, because BuildMenus ends by filling the Reopen menu through
  // it. TOutlineCommands in turn has to wait for the PopMenu_File that is made here.
  BuildMenus();
  FOutlineCommands = new TOutlineCommands(FOutline.get(), this);
  FOutlineCommands->SetFileMenu(PopMenu_File);
  PopMenu_Outline = FOutlineCommands->PopMenu_Outline;
  Menu_ItemLinks = FOutlineCommands->Menu_ItemLinks;
  connect(FOutlineCommands->Menu_HideOutline, &QAction::triggered, this,
          &TMainForm::Menu_OutlineAreaClick);
  // Linked items show the icons their nodes show in the outline.
  Frame_ItemLink->SetNodeIconLookup([this](QTreeWidgetItem *node) {
    // While the outline shows no icons, or the node has none, the index is -1 and the link list
    // gets a null QIcon.
    const int index = FNodeIcons->Attached() ? FNodeIcons->NodeIconIndex(node) : -1;
    return index >= 0 ? FNodeIcons->Image(index) : QIcon();
  });
  connect(FOutlineCommands, &TOutlineCommands::ItemLinksMenuNeeded, this,
          [this](QMenu *submenu) { FillLinkedItemsMenu(submenu); });
  connect(PopMenu_Outline, &QMenu::hovered, this,
          [this](QAction *action) { SetHintLine(action->statusTip()); });
  BuildToolbar();
  SetHintLine(IdleBanner());
  MyTools::SetStatusSink(this);
  // aboutToBlock is emitted when the event loop has run out of work and is about to wait, so the
  // buttons are refreshed after each burst of events. The connection follows BuildToolbar because
  // AppIdle uses the toolbar actions without a null check.
  if (auto *dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TMainForm::AppIdle);
  // A filter on the application object sees the events of other windows and dialogs too, so
  // eventFilter has to check whom an event is meant for before it acts.
  qApp->installEventFilter(this);

  // A third of the window leaves the text pane the larger part; a stored width replaces it.
  const int outlineWidth = qBound(150, width() / 3, 400);
  // At the width of 573 set above, the outline gets 191 and the right side 382. The bounds keep
  // the outline between 150 and 400 wide.
  Splitter1->setSizes({outlineWidth, qMax(1, width() - outlineWidth)});
  SetAttachmentArea(FOptions.AttachAreaVisible());
  SetItemLinkArea(FOptions.LinkAreaVisible());
  SetFoundListArea(false);
  ApplyViewOptions(true);

  // Without listen FChannel stays null and FindOtherHolders reports no other window. The result of
  // Listen is not used: when no socket can be made, the window still opens, but other viewers do
  // not find it.
  if (setup.listen) {
    FChannel = new TInstanceChannel(this, QString::fromLatin1(TInstanceChannel::ViewerClass), this);
    FChannel->Listen();
  }

  // Comes after the panes and the outline exist, since the outline receives the engine here. An
  // engine that cannot be loaded leaves the constructor as the exception of LoadEngine.
  BindEngine(setup.engineFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                          : setup.engineFolder);
  // The 1 allows the last document to be loaded. BindEngine may have posted MsgOpenOwnPackage
  // before this, and posted events of equal priority arrive in order, so the own package is opened
  // first and FollowCommandLine then finds a document open and leaves the last one alone.
  PostPrivateMessage(this, MsgFollowCommandLine, 1);
}

TMainForm::TMainForm() : TMainForm(TSetup()) {}

// Runs the ordered release while the members and the child widgets are all still there; left to
// the base class, the frames would outlive the helpers and the engine they use.
TMainForm::~TMainForm() { Shutdown(); }

// Tries the program's own package first and, if that gives an engine, posts the opening of the
// package as a document. Otherwise the engine is loaded from engineFolder; LoadEngine gets no
// self-viewer because that way has just been tried. It returns an engine or throws, so FEngine is
// not null afterwards.
void TMainForm::BindEngine(const QString &engineFolder) {
  const bool ownPackage = StartAsSelfViewer();
  if (ownPackage)
    PostPrivateMessage(this, MsgOpenOwnPackage, 0);
  else
    FEngine = TEngineStartup::LoadEngine(engineFolder, nullptr);
  FOutline->SetEngine(FEngine.get());
  // An old engine is only reported; the window goes on working with it.
  if (TEngineStartup::IsTooOld(*FEngine))
    MyTools::MsgBox(QStringLiteral("Incorrect VSK.DLL version detected!"),
                    MyTools::MsgBoxIconError | MyTools::MsgBoxOk);
}

// The self-viewer receives FPackageInfo, which AboutFacts later shows, and a callback for its
// temporary files. Files named through it are held in FRunTempFiles until Shutdown has released
// the engine.
bool TMainForm::StartAsSelfViewer() {
  FEngine = FSelfViewer->StartAsSelfViewer(FProgramPath, FOptions.ExeCheckSum(), FPackageInfo,
                                           [this](const QString &path) { AddRunTempFile(path); });
  return FEngine != nullptr;
}

// The :: is needed: inside the class the plain name finds this one-argument member and hides the
// free function. The result is the document's offset in the package, or 0 when the file could not
// be read as one.
int32_t TMainForm::ReadPackageInfo(const QString &path) {
  return ::ReadPackageInfo(path, FPackageInfo) ? FPackageInfo.Document.Offset : 0;
}

void TMainForm::ClearPackageInfo() { FPackageInfo.Reset(); }

// Can be called again without harm. The flag is set before anything is released, so that AppIdle
// returns early, BrowserPane creates no new pane and a CountSubItems that is letting events run
// gives up.
void TMainForm::Shutdown() {
  if (FShutDown) return;
  FShutDown = true;
  delete FChannel;  // no other viewer asks this one anything from here on
  FChannel = nullptr;
  // Closed while the engine is still loaded and the panes still exist; both are gone further down.
  CloseDocument();
  // The pane and the tree call back into this window, which is half gone once the widget
  // base class deletes its children.
  MyTreeView1->disconnect(this);
  MyTreeView1->disconnect(FOutlineCommands);
  // Each helper goes before the frame it was given: FItemText before Frame_RTFViewer, FItemLinks
  // before Frame_ItemLink. The members are set to null as well, because other methods test them
  // before use.
  FItemText.reset();
  delete Frame_RTFViewer;
  Frame_RTFViewer = nullptr;
  FItemLinks.reset();
  delete Frame_ItemLink;
  Frame_ItemLink = nullptr;
  FWebPage.reset();
  delete Frame_WebBrowser;
  Frame_WebBrowser = nullptr;
  delete Frame_Attachment;
  Frame_Attachment = nullptr;
  // The outline holds the engine as a raw pointer and has to let go of it before the engine is
  // destroyed on the next line.
  FOutline->SetEngine(nullptr);
  FEngine.reset();  // releases the engine library
  // Only now: a loaded library cannot be removed.
  FRunTempFiles.clear();
  // The constructor registered this window as the status sink; it must not be called once the
  // window is gone.
  MyTools::SetStatusSink(nullptr);
}

void TMainForm::AddRunTempFile(const QString &path) {
  FRunTempFiles.push_back(std::make_unique<TAutoRemoveFile>(path, true));
}

// Gives the title followed by " 1.0b-5 (Qt)". AppIdle puts this text back whenever the hint line
// has become empty.
QString TMainForm::IdleBanner() {
  return QLatin1String(Title) + QLatin1Char(' ') + QString::number(1) + QLatin1Char('.') +
         QString::number(0) + QStringLiteral("b-5") + QStringLiteral(" (Qt)");
}

// ---- layout ----

void TMainForm::BuildLayout() {
  // Built from the inside out: Splitter2 stacks the outline over the links, Splitter3 the text
  // over the attachments, Splitter1 sets these two side by side, and Splitter4 puts the found list
  // beneath them. The widgets start without a parent and get one when they are added to a splitter
  // or layout.
  MyTreeView1 = new TMyTreeView;
  MyTreeView1->setObjectName(QStringLiteral("MyTreeView1"));
  MyTreeView1->setHeaderHidden(true);
  MyTreeView1->setIndentation(19);
  MyTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MyTreeView1->setStatusTip(IdleBanner());

  auto *outline = NewPanel("Panel_Outline", MyTreeView1);
  // This panel and those for the viewer and the attachments stay empty here, since their frames
  // need the outline, which in turn needs the tree made above. The constructor adds them.
  Panel_ItemLink = NewPanel("Panel_ItemLink");
  Splitter2 = NewSplitter("Splitter2", Qt::Vertical, outline, Panel_ItemLink);
  Panel_LeftPane = NewPanel("Panel_LeftPane", Splitter2);

  Panel_Viewer = NewPanel("Panel_Viewer");
  Panel_Attachment = NewPanel("Panel_Attachment");
  Splitter3 = NewSplitter("Splitter3", Qt::Vertical, Panel_Viewer, Panel_Attachment);
  auto *right = NewPanel("Panel_RightPane", Splitter3);

  Splitter1 = NewSplitter("Splitter1", Qt::Horizontal, Panel_LeftPane, right);
  // Turns round what NewSplitter set: when the window grows, the right side takes the new width
  // and the outline keeps its own.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  auto *workArea = NewPanel("Panel_WorkArea", Splitter1);

  Panel_FoundList = NewPanel("Panel_FoundList");
  Splitter4 = NewSplitter("Splitter4", Qt::Vertical, workArea, Panel_FoundList);

  Panel_Status = new TMainStatusBar;
  connect(Panel_Status, &TMainStatusBar::PanelDoubleClicked, this,
          &TMainForm::Panel_StatusDblClick);

  auto *central = new QWidget;
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Splitter4, 1);
  layout->addWidget(Panel_Status);
  setCentralWidget(central);
}

// The window becomes the action's parent and the name its key, which is how Action() finds it
// later. A menu draws the text after the tab in its shortcut column. With a null handler the
// caller connects the action itself, as the area items do.
QAction *TMainForm::NewAction(const char *name, const QString &caption, const QString &hint,
                              const QString &shortcut, void (TMainForm::*handler)()) {
  // The menus show their shortcuts but own none: FormShortCut carries them out, so that
  // extra modifiers never trigger them.
  auto *action = new QAction(shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut,
                             this);
  action->setObjectName(QLatin1String(name));
  ApplyHint(action, hint);
  if (handler) connect(action, &QAction::triggered, this, handler);
  return action;
}

// Finds direct children only, so an action that is to be looked up must have the window as its
// parent. An unknown name gives null, and callers use the result unchecked: renaming an action
// means changing each lookup with it.
QAction *TMainForm::Action(const QString &name) const {
  return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TMainForm::BuildMenus() {
  PopMenu_File = menuBar()->addMenu(QStringLiteral("&File"));
  PopMenu_File->setObjectName(QStringLiteral("PopMenu_File"));
  PopMenu_File->addAction(NewAction("Menu_Open", QStringLiteral("&Open ..."),
                                    QStringLiteral("Select an .olv file or exe+olv file to view"),
                                    QStringLiteral("Ctrl+O"), &TMainForm::Menu_OpenClick));
  auto *reopen = new QMenu(QStringLiteral("Reopen"), this);
  reopen->setObjectName(QStringLiteral("PopMenu_Reopen"));
  QAction *reopenItem = PopMenu_File->addMenu(reopen);
  reopenItem->setObjectName(QStringLiteral("Menu_Reopen"));
  // The action returned by addMenu belongs to the submenu. Unless the window becomes its parent,
  // Action() does not find "Menu_Reopen" and PopMenu_FilePopup would use a null pointer.
  reopenItem->setParent(this);
  ApplyHint(reopenItem, QStringLiteral("View recent files"));
  PopMenu_File->addSeparator();
  PopMenu_File->addAction(NewAction("Menu_Close", QStringLiteral("&Close"),
                                    QStringLiteral("Close current document"),
                                    QStringLiteral("Ctrl+Q"), &TMainForm::Menu_CloseClick));
  PopMenu_File->addSeparator();
  PopMenu_File->addAction(NewAction("Menu_Find", QStringLiteral("&Find ..."),
                                    QStringLiteral("Display find dialog box"),
                                    QStringLiteral("Ctrl+F"), &TMainForm::Menu_FindClick));
  PopMenu_File->addAction(NewAction("Menu_FindNext", QStringLiteral("Find &Next ..."),
                                    QStringLiteral("Search below"), QStringLiteral("F3"),
                                    &TMainForm::Menu_FindNextClick));
  PopMenu_File->addAction(NewAction("Menu_FindPrev", QStringLiteral("Find &Previous ..."),
                                    QStringLiteral("Search above"), QStringLiteral("Ctrl+F3"),
                                    &TMainForm::Menu_FindPrevClick));
  PopMenu_File->addSeparator();
  PopMenu_File->addAction(NewAction("Menu_MakeExecutable",
                                    QStringLiteral("Convert Databases into EXE ..."),
                                    QStringLiteral("Convert Arbora databases into EXE"), QString(),
                                    &TMainForm::Menu_MakeExecutableClick));
  PopMenu_File->addSeparator();
  PopMenu_File->addAction(NewAction("Menu_Exit", QStringLiteral("&Exit"),
                                    QStringLiteral("Close the program and exit"),
                                    QString(), &TMainForm::Menu_ExitClick));
  connect(PopMenu_File, &QMenu::aboutToShow, this, &TMainForm::PopMenu_FilePopup);

  PopMenu_View = menuBar()->addMenu(QStringLiteral("&View"));
  PopMenu_View->setObjectName(QStringLiteral("PopMenu_View"));
  struct TAreaItem {
    const char *name, *caption, *hint, *shortcut;
    void (TMainForm::*handler)();
  };
  const TAreaItem areas[] = {
      {"Menu_OutlineArea", "Outline Area", "Show/Hide outline area", "Ctrl+0",
       &TMainForm::Menu_OutlineAreaClick},
      {"Menu_ItemLinkArea", "Item Link Area", "Show/Hide link list area", "Ctrl+9",
       &TMainForm::Menu_ItemLinkAreaClick},
      {"Menu_AttachmentArea", "Attachment Area", "Show/Hide attachment list area", "Ctrl+8",
       &TMainForm::Menu_AttachmentAreaClick},
      {"Menu_FoundListArea", "Found List Area", "Show/Hide found-list area", "Ctrl+7",
       &TMainForm::Menu_FoundListAreaClick},
  };
  for (const TAreaItem &item : areas) {
    QAction *action = NewAction(item.name, QLatin1String(item.caption), QLatin1String(item.hint),
                                QLatin1String(item.shortcut), nullptr);
    // A click flips the mark of a checkable action by itself. PopMenu_ViewPopup sets it from the
    // area's real state each time the menu opens, so the two cannot stay apart.
    action->setCheckable(true);
    // The handler toggles the area; the check mark follows the area, not the click.
    connect(action, &QAction::triggered, this, item.handler);
    PopMenu_View->addAction(action);
  }
  PopMenu_View->addSeparator();
  // An action group is exclusive by default, so checking the text view unchecks the browser and
  // the other way round.
  FViewGroup = new QActionGroup(this);
  QAction *text = NewAction("Menu_RTFViewer", QStringLiteral("RTF Viewer"),
                            QStringLiteral("Switch to RTF text viewer"), QStringLiteral("F9"),
                            &TMainForm::Menu_RTFViewerClick);
  QAction *web = NewAction("Menu_WebBrowser", QStringLiteral("Web Browser"),
                           QStringLiteral("Invoke the embedded web browser"), QStringLiteral("F10"),
                           &TMainForm::Menu_WebBrowserClick);
  for (QAction *action : {text, web}) {
    action->setCheckable(true);
    FViewGroup->addAction(action);
    PopMenu_View->addAction(action);
  }
  text->setChecked(true);
  PopMenu_View->addSeparator();
  PopMenu_View->addAction(NewAction("Menu_Options", QStringLiteral("Options ..."),
                                    QStringLiteral("Display options dialog box"), QString(),
                                    &TMainForm::Menu_OptionsClick));
  PopMenu_View->addSeparator();
  PopMenu_View->addAction(NewAction("Menu_WebSite", QStringLiteral("Visit Web Site ..."),
                                    QStringLiteral("Open Arbora web site in default web browser"),
                                    QString(), &TMainForm::Menu_WebSiteClick));
  PopMenu_View->addSeparator();
  PopMenu_View->addAction(NewAction("Menu_About", QStringLiteral("About ..."),
                                    QStringLiteral("Display the program info and copyright ..."), QString(),
                                    &TMainForm::Menu_AboutClick));
  connect(PopMenu_View, &QMenu::aboutToShow, this, &TMainForm::PopMenu_ViewPopup);

  // A menu is a window of its own, so its hovered items report their hints directly.
  for (QMenu *menu : {PopMenu_File, PopMenu_View, reopen}) {
    connect(menu, &QMenu::hovered, this,
            [this](QAction *action) { SetHintLine(action->statusTip()); });
  }
  // Both are run once here so that marks and enabled states are already right before a menu is
  // opened for the first time.
  PopMenu_FilePopup();
  PopMenu_ViewPopup();
}

// The document history menu has no member of its own and is reached through its toolbar button.
// Null when the toolbar shows no QToolButton for the action.
QMenu *TMainForm::OpenButtonMenu() const {
  auto *tool = qobject_cast<QToolButton *>(
      Toolbar971->widgetForAction(Action(QStringLiteral("Btn_OpenDoc"))));
  return tool ? tool->menu() : nullptr;
}

void TMainForm::BuildToolbar() {
  Toolbar971 = addToolBar(QStringLiteral("Toolbar971"));
  Toolbar971->setObjectName(QStringLiteral("Toolbar971"));
  Toolbar971->setMovable(false);
  Toolbar971->setFloatable(false);
  Toolbar971->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Toolbar971->setIconSize(QSize(16, 16));

  // A row with a null name becomes a separator. An empty caption makes a button that shows its
  // icon alone, and a hint with a bar is split by ApplyHint.
  struct TButton {
    const char *name, *caption, *hint, *icon;
    void (TMainForm::*handler)();
  };
  const TButton buttons[] = {
      {"Btn_GoBack", "Back", "Go Back|Go back to the last visited item", "go-previous",
       &TMainForm::Btn_GoBackClick},
      {"Btn_GoForward", "", "Forward|Go forward to the next visited item", "go-next",
       &TMainForm::Btn_GoForwardClick},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Btn_OpenDoc", "Open", "Open Database|Open an existing database, or reopen a recent one",
       "document-open", &TMainForm::Menu_OpenClick},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Btn_CloseDoc", "Close", "Close Database|Close current database", "window-close",
       &TMainForm::Menu_CloseClick},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Btn_RTFViewer", "Text", "Text Viewer|Open the RTF text viewer", "text-x-generic",
       &TMainForm::Menu_RTFViewerClick},
      {"Btn_WebBrowser", "Browse", "Web Browser|Invoke the embedded web browser",
       "web-browser", &TMainForm::Menu_WebBrowserClick},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Btn_FindPrev", "", "Search Above", "go-up", &TMainForm::Menu_FindPrevClick},
      {"Btn_Find", "", "Advanced Search|Display find dialog box", "edit-find",
       &TMainForm::Menu_FindClick},
      {"Btn_FindNext", "", "Search Below", "go-down", &TMainForm::Menu_FindNextClick},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Btn_About", "",
       "More Info|Display program information, document statistic and simple guide",
       "help-about", &TMainForm::Menu_AboutClick},
  };
  FViewButtons = new QActionGroup(this);
  // Unlike a plain exclusive group, this policy lets the checked button be clicked off. AppIdle
  // then sets both marks from the pane flags, so the buttons end up showing which pane is visible.
  FViewButtons->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const TButton &button : buttons) {
    if (!button.name) {
      Toolbar971->addSeparator();
      continue;
    }
    auto *action = new QAction(QIcon::fromTheme(QLatin1String(button.icon)),
                               QLatin1String(button.caption), this);
    action->setObjectName(QLatin1String(button.name));
    ApplyHint(action, QLatin1String(button.hint));
    if (button.handler) connect(action, &QAction::triggered, this, button.handler);
    Toolbar971->addAction(action);
    // The tool button is made by addAction, so its style can be set only from here on.
    if (!*button.caption) {
      if (auto *tool = qobject_cast<QToolButton *>(Toolbar971->widgetForAction(action)))
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
  }
  for (const char *name : {"Btn_RTFViewer", "Btn_WebBrowser"}) {
    QAction *action = Action(QLatin1String(name));
    action->setCheckable(true);
    FViewButtons->addAction(action);
  }
  // Back, forward and the document history drop down their menus.
  for (const char *name : {"Btn_GoBack", "Btn_GoForward", "Btn_OpenDoc"}) {
    if (auto *tool = qobject_cast<QToolButton *>(Toolbar971->widgetForAction(Action(QLatin1String(name))))) {
      // In this mode the button itself still triggers its action, and the small arrow beside it
      // opens the menu.
      tool->setPopupMode(QToolButton::MenuButtonPopup);
      auto *menu = new QMenu(this);
      tool->setMenu(menu);
    }
  }
  // Relies on the loop above having given these buttons their menus; it checks neither the button
  // nor the menu.
  auto dropDown = [this](const char *button) {
    return qobject_cast<QToolButton *>(Toolbar971->widgetForAction(Action(QLatin1String(button))))
        ->menu();
  };
  PopMenu_Back = dropDown("Btn_GoBack");
  PopMenu_Forward = dropDown("Btn_GoForward");
  PopMenu_Back->setObjectName(QStringLiteral("PopMenu_Back"));
  PopMenu_Forward->setObjectName(QStringLiteral("PopMenu_Forward"));
  // The visit menus are filled at the moment they open, so nothing has to update them while the
  // user moves through the outline.
  connect(PopMenu_Back, &QMenu::aboutToShow, this,
          [this] { FHistory->PopMenu_BackPopup(PopMenu_Back); });
  connect(PopMenu_Forward, &QMenu::aboutToShow, this,
          [this] { FHistory->PopMenu_ForwardPopup(PopMenu_Forward); });
  for (QMenu *menu : {PopMenu_Back, PopMenu_Forward}) {
    connect(menu, &QMenu::hovered, this,
            [this](QAction *action) { SetHintLine(action->statusTip()); });
  }
  if (QMenu *history = OpenButtonMenu()) {
    history->setObjectName(QStringLiteral("PopMenu_DocHistory"));
    connect(history, &QMenu::aboutToShow, this,
            [this, history] { FRecentDocs->PopMenu_DocHistoryPopup(history); });
    connect(history, &QMenu::hovered, this,
            [this](QAction *action) { SetHintLine(action->statusTip()); });
  }
  // Gives the buttons their first enabled states; later calls come from the event dispatcher.
  AppIdle();
}

// ---- hint line, progress, idle ----

void TMainForm::SetHintLine(const QString &text, bool repaintNow, bool highlight) {
  Panel_Status->SetHintLine(text, repaintNow, highlight);
}

void TMainForm::ShowProgress(int maximum, const QString &caption) {
  Panel_Status->ShowProgress(maximum, caption);
}

void TMainForm::StepProgress(int delta) { Panel_Status->StepProgress(delta); }

// Runs before each wait of the event loop and so has to stay quick. Setting an action to the state
// it already has changes nothing, which keeps the repeated calls from causing new work.
void TMainForm::AppIdle() {
  if (FShutDown) return;
  if (Panel_Status->HintLine().isEmpty()) SetHintLine(IdleBanner());
  const bool open = DocumentOpen();
  Action(QStringLiteral("Btn_GoBack"))->setEnabled(FHistory->CanGoBack());
  Action(QStringLiteral("Btn_GoForward"))->setEnabled(FHistory->CanGoForward());
  // Searching on needs a stored search text as well as a document; the find dialog itself needs
  // just the document.
  const bool searchText = open && !FOptions.SearchText().isEmpty();
  Action(QStringLiteral("Btn_Find"))->setEnabled(open);
  Action(QStringLiteral("Btn_FindNext"))->setEnabled(searchText);
  Action(QStringLiteral("Btn_FindPrev"))->setEnabled(searchText);
  Action(QStringLiteral("Btn_CloseDoc"))->setEnabled(open);
  Action(QStringLiteral("Btn_WebBrowser"))->setEnabled(true);
  Action(QStringLiteral("Btn_RTFViewer"))->setChecked(FTextPaneVisible);
  Action(QStringLiteral("Btn_WebBrowser"))->setChecked(FBrowserPaneVisible);
}

// ---- status figures ----

void TMainForm::SetCaretStatus(const QString &text) {
  // Text reported while no document is open is replaced by an empty panel, so that a pane being
  // cleared leaves no stale figure behind. The attachment and link figures follow the same rule.
  Panel_Status->SetPanel(TMainStatusBar::EditorStat, DocumentOpen() ? text : QString());
}

void TMainForm::SetAttachmentStatus(const QString &text) {
  const bool open = DocumentOpen();
  Panel_Status->SetPanel(TMainStatusBar::AttachmentStat, open ? text : QString(), !text.isEmpty());
}

void TMainForm::SetLinkStatus(const QString &text) {
  const bool open = DocumentOpen();
  Panel_Status->SetPanel(TMainStatusBar::LinkStat, open ? text : QString(),
                         open && !text.isEmpty());
}

void TMainForm::SetNodeStatus(const QString &counts, const QString &time) {
  Panel_Status->SetPanel(TMainStatusBar::NodeStat, counts);
  Panel_Status->SetPanel(TMainStatusBar::NodeTime, time);
}

// A double click runs the menu handlers rather than the setters, so the attachment and link areas
// are also refilled and their new state goes into the options. The caret and time panels do
// nothing.
void TMainForm::Panel_StatusDblClick(TMainStatusBar::TPanel panel) {
  switch (panel) {
    case TMainStatusBar::AttachmentStat: Menu_AttachmentAreaClick(); break;
    case TMainStatusBar::LinkStat: Menu_ItemLinkAreaClick(); break;
    case TMainStatusBar::NodeStat: Menu_OutlineAreaClick(); break;
    default: break;
  }
}

// ---- areas and views ----

void TMainForm::SetOutlineArea(bool visible) { Panel_LeftPane->setVisible(visible); }
void TMainForm::SetAttachmentArea(bool visible) { Panel_Attachment->setVisible(visible); }
void TMainForm::SetItemLinkArea(bool visible) { Panel_ItemLink->setVisible(visible); }
void TMainForm::SetFoundListArea(bool visible) { Panel_FoundList->setVisible(visible); }
// isHidden tells whether the panel itself was hidden. isVisible would also be false as long as the
// main window is not shown, for instance while the constructor runs, and would make each area look
// closed.
bool TMainForm::OutlineAreaVisible() const { return !Panel_LeftPane->isHidden(); }
bool TMainForm::AttachmentAreaVisible() const { return !Panel_Attachment->isHidden(); }
bool TMainForm::ItemLinkAreaVisible() const { return !Panel_ItemLink->isHidden(); }
bool TMainForm::FoundListAreaVisible() const { return !Panel_FoundList->isHidden(); }

// The flag records the wanted state apart from the widget, so menus and buttons can read it even
// when the frame does not exist.
void TMainForm::SetTextPaneVisible(bool visible) {
  FTextPaneVisible = visible;
  if (Frame_RTFViewer) Frame_RTFViewer->setVisible(visible);
}

void TMainForm::SetBrowserPaneVisible(bool visible) {
  FBrowserPaneVisible = visible;
  // Hiding never creates the pane: that would load the web engine for nothing.
  if (visible) BrowserPane();
  if (Frame_WebBrowser) Frame_WebBrowser->SetPaneVisible(visible);
}

// Creates the pane on first use. After Shutdown has begun it creates nothing and returns null, so
// a caller has to check the result.
TFrame_WebBrowser *TMainForm::BrowserPane() {
  if (!Frame_WebBrowser && !FShutDown) {
    Frame_WebBrowser = new TFrame_WebBrowser(&FOptions, Panel_Viewer);
    Panel_Viewer->layout()->addWidget(Frame_WebBrowser);
  }
  return Frame_WebBrowser;
}

// Shutdown resets FWebPage; a call that still arrives after that answers false instead of reaching
// a deleted composer. The methods below are guarded in the same way.
bool TMainForm::OpenInBrowser(const QString &url, bool offline, bool silent) {
  return FWebPage && FWebPage->OpenInBrowser(url, offline, silent);
}

bool TMainForm::ShowFileInBrowser(const QString &itemPath, const QString &fileName) {
  return FWebPage && FWebPage->ShowItemFile(itemPath, fileName);
}

void TMainForm::ExportPageReferences(const QString &itemPath, const QString &pagePath) {
  if (FWebPage) FWebPage->ExportPageReferences(itemPath, pagePath);
}

void TMainForm::Menu_OutlineAreaClick() { SetOutlineArea(!OutlineAreaVisible()); }

void TMainForm::Menu_AttachmentAreaClick() {
  SetAttachmentArea(!AttachmentAreaVisible());
  FOptions.SetAttachAreaVisible(AttachmentAreaVisible());
  // ShowItem does not fill a hidden area, so on being shown again the pane may still list the
  // files of an item selected earlier. It is filled for the current one here.
  QTreeWidgetItem *node = MyTreeView1->currentItem();
  if (AttachmentAreaVisible() && Frame_Attachment && node && DocumentOpen())
    Frame_Attachment->ListAttachments(TOutline::ItemPath(node));
}

void TMainForm::Menu_ItemLinkAreaClick() {
  SetItemLinkArea(!ItemLinkAreaVisible());
  FOptions.SetLinkAreaVisible(ItemLinkAreaVisible());
  // As with the attachments, the links of the current item were not listed while the area was
  // hidden.
  if (ItemLinkAreaVisible() && DocumentOpen())
    FItemLinks->ListItemLinks(TOutline::ItemPath(MyTreeView1->currentItem()));
}

void TMainForm::Menu_FoundListAreaClick() {
  // This flag is what the View menu shows as the check mark. The search callback in SearchWindow
  // and ClearFoundList change it together with the panel, but unlike this handler they leave the
  // stored option alone.
  FFoundListChecked = !FoundListAreaVisible();
  SetFoundListArea(FFoundListChecked);
  FOptions.SetFoundListVisible(FFoundListChecked);
}

void TMainForm::Menu_RTFViewerClick() {
  Action(QStringLiteral("Menu_RTFViewer"))->setChecked(true);
  SetTextPaneVisible(true);
  SetBrowserPaneVisible(false);
}

void TMainForm::Menu_WebBrowserClick() {
  Action(QStringLiteral("Menu_WebBrowser"))->setChecked(true);
  SetBrowserPaneVisible(true);
  SetTextPaneVisible(false);
  // The current item may have been shown as text so far, so its page is composed now. Without a
  // current item the browser is shown with what it last held.
  if (QTreeWidgetItem *node = MyTreeView1->currentItem()) ComposeWebPage(TOutline::ItemPath(node));
}

void TMainForm::PopMenu_FilePopup() {
  const bool open = DocumentOpen();
  QAction *reopen = Action(QStringLiteral("Menu_Reopen"));
  // FillRecentMenu rebuilds the submenu and its result decides whether Reopen can be chosen: with
  // 0 entries it is disabled.
  reopen->setEnabled(FRecentDocs->FillRecentMenu(reopen->menu()) > 0);
  Action(QStringLiteral("Menu_Close"))->setEnabled(open);
  const bool searchText = open && !FOptions.SearchText().isEmpty();
  Action(QStringLiteral("Menu_Find"))->setEnabled(open);
  Action(QStringLiteral("Menu_FindNext"))->setEnabled(searchText);
  Action(QStringLiteral("Menu_FindPrev"))->setEnabled(searchText);
}

void TMainForm::PopMenu_ViewPopup() {
  // The marks are read from the areas and panes, not kept from the last click, because shortcuts,
  // the status bar, the search and the automatic hiding in ShowItem change them as well.
  Action(QStringLiteral("Menu_OutlineArea"))->setChecked(OutlineAreaVisible());
  Action(QStringLiteral("Menu_ItemLinkArea"))->setChecked(ItemLinkAreaVisible());
  Action(QStringLiteral("Menu_AttachmentArea"))->setChecked(AttachmentAreaVisible());
  Action(QStringLiteral("Menu_FoundListArea"))->setChecked(FFoundListChecked);
  Action(QStringLiteral("Menu_RTFViewer"))->setChecked(FTextPaneVisible);
  Action(QStringLiteral("Menu_WebBrowser"))->setChecked(FBrowserPaneVisible);
}

// The window's place is restored at start-up alone. Accepting the options dialog calls
// ApplyOptionsToPanes directly, so the window stays where the user has put it.
void TMainForm::ApplyViewOptions(bool startUp) {
  ApplyOptionsToPanes();
  if (startUp) RestoreWindowPlacement();
}

void TMainForm::ApplyOptionsToPanes() {
  ApplyOutlineOptions();
  if (Frame_RTFViewer) Frame_RTFViewer->ApplyTextOptions();
  if (Frame_Attachment) Frame_Attachment->ApplyAttachmentOptions();
  if (Frame_ItemLink) Frame_ItemLink->ApplyLinkListOptions();
  if (Frame_WebBrowser) Frame_WebBrowser->ApplyBrowserOptions();
  // TODO(views): the found-list pane.
}

void TMainForm::ApplyOutlineOptions() {
  MyTreeView1->SetHierarchyLines(FOptions.TreeLinesVisible());
  FTreeTips = FOptions.TreeTipsVisible();
  const bool rowSelect = FOptions.TreeRowSelVisible();
  // With row selection the column fills the view, so the highlight reaches the right edge. Without
  // it the column is as wide as its longest visible content, and the tree can scroll sideways.
  MyTreeView1->header()->setStretchLastSection(rowSelect);
  MyTreeView1->header()->setSectionResizeMode(0, rowSelect ? QHeaderView::Stretch
                                                           : QHeaderView::ResizeToContents);
  MyTreeView1->setAttribute(Qt::WA_Hover, FOptions.TreeHotTrackVisible());
  const QString font = FOptions.OutlineFont();
  const QFont treeFont = MyTools::DecodeQFont(font, QStringLiteral("MS Sans Serif"), 8);
  MyTreeView1->setFont(treeFont);
  // One option string holds both the font and its colour, so it is decoded twice: above for
  // setFont and here for the palette's text colour.
  QPalette palette = MyTreeView1->palette();
  palette.setColor(QPalette::Text, MyTools::ColorToQColor(MyTools::DecodeFontColor(font, 0)));
  palette.setColor(QPalette::Base, MyTools::ColorToQColor(FOptions.OutlineBkColor()));
  MyTreeView1->setPalette(palette);
  FNodeIcons->SetAttached(FOptions.TreeIconsVisible());
}

// A work area of 1920 by 1040 gives 1344 by 780. One of 600 by 400 gives 573 by 400: seven tenths
// of the width would be 420, so the minimum counts, while the height is limited by the screen.
QRect TMainForm::FirstWindowGeometry(const QRect &workArea) {
  // Seven tenths by three quarters of the work area, never below the designed 573 x 430 unless
  // the work area itself is smaller; centred.
  const int width = qMin(workArea.width(), qMax(573, workArea.width() * 7 / 10));
  const int height = qMin(workArea.height(), qMax(430, workArea.height() * 3 / 4));
  QRect geometry(0, 0, width, height);
  geometry.moveCenter(workArea.center());
  return geometry;
}

// The position includes the window frame and the size does not, which matches the move and resize
// in RestoreWindowPlacement. A hidden area is skipped, so the size stored when it was last visible
// is kept.
void TMainForm::StoreWindowPlacement() {
  const QRect work = screen() ? screen()->availableGeometry() : QRect();
  FOptions.StoreMainFormPlacement(QRect(pos(), size()), isMaximized(), work);
  if (OutlineAreaVisible()) FOptions.SetOutlineWidth(Panel_LeftPane->width());
  if (AttachmentAreaVisible()) FOptions.SetAttachBoxHeight(Panel_Attachment->height());
  if (ItemLinkAreaVisible()) FOptions.SetLinkBoxHeight(Panel_ItemLink->height());
}

void TMainForm::RestoreWindowPlacement() {
  const __TFormPlacement placement = FOptions.MainFormPlacement();
  // A negative position or a size of zero or less counts as nothing stored yet.
  if (placement.Left < 0 || placement.Top < 0 || placement.Width <= 0 || placement.Height <= 0) {
    // A fresh configuration: a comfortable share of the screen, the outline a third of it.
    if (screen()) setGeometry(FirstWindowGeometry(screen()->availableGeometry()));
    const int outlineWidth = qBound(150, width() / 3, 400);
    Splitter1->setSizes({outlineWidth, qMax(1, width() - outlineWidth)});
    return;
  }
  // Position and size are set before the maximized state, so that leaving that state later brings
  // the window back to the stored rectangle.
  move(placement.Left, placement.Top);
  resize(placement.Width, placement.Height);
  if (placement.State == 2) setWindowState(windowState() | Qt::WindowMaximized);
  // Sizes are given to the splitters, which keep them while an area is hidden.
  auto applySize = [](QSplitter *splitter, int index, int size) {
    // index is the side, 0 or 1, that gets the stored size. With a total of 600, index 1 and size
    // 150, the splitter receives 450 and 150. A size of 0 or less leaves the split as it is, and
    // the other side never gets less than 1.
    if (size <= 0) return;
    QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    sizes[index] = size;
    sizes[1 - index] = qMax(1, total - size);
    splitter->setSizes(sizes);
  };
  // The outline is the first widget of its splitter, but the attachment and link panels are the
  // second of theirs; hence the different indexes.
  applySize(Splitter1, 0, FOptions.OutlineWidth());
  applySize(Splitter3, 1, FOptions.AttachBoxHeight());
  applySize(Splitter2, 1, FOptions.LinkBoxHeight());
}

// ---- shortcuts ----

bool TMainForm::FormShortCut(int key, Qt::KeyboardModifiers modifiers) {
  // Keeps the four real modifiers and drops others such as the keypad flag, so Ctrl+0 also works
  // from the number pad. The remainder must match exactly: Ctrl+Shift+F does not run Ctrl+F.
  const Qt::KeyboardModifiers relevant =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  struct TShortCut {
    int key;
    Qt::KeyboardModifiers modifiers;
    void (TMainForm::*handler)();
  };
  static const TShortCut shortcuts[] = {
      {Qt::Key_0, Qt::ControlModifier, &TMainForm::Menu_OutlineAreaClick},
      {Qt::Key_7, Qt::ControlModifier, &TMainForm::Menu_FoundListAreaClick},
      {Qt::Key_8, Qt::ControlModifier, &TMainForm::Menu_AttachmentAreaClick},
      {Qt::Key_9, Qt::ControlModifier, &TMainForm::Menu_ItemLinkAreaClick},
      {Qt::Key_F, Qt::ControlModifier, &TMainForm::Menu_FindClick},
      {Qt::Key_O, Qt::ControlModifier, &TMainForm::Menu_OpenClick},
      {Qt::Key_Q, Qt::ControlModifier, &TMainForm::Menu_CloseClick},
      {Qt::Key_F3, Qt::NoModifier, &TMainForm::Menu_FindNextClick},
      {Qt::Key_F3, Qt::ControlModifier, &TMainForm::Menu_FindPrevClick},
      {Qt::Key_F9, Qt::NoModifier, &TMainForm::Menu_RTFViewerClick},
      {Qt::Key_F10, Qt::NoModifier, &TMainForm::Menu_WebBrowserClick},
      // As in a web browser.
      {Qt::Key_Left, Qt::AltModifier, &TMainForm::Btn_GoBackClick},
      {Qt::Key_Right, Qt::AltModifier, &TMainForm::Btn_GoForwardClick},
  };
  // Sets the flag that a running search polls through CancelRequested and clears through
  // ClearCancelRequest. Answering false lets Escape go on to the widget that has the focus.
  if (key == Qt::Key_Escape) {
    FSearchCancelRequested = true;
    return false;
  }
  for (const TShortCut &shortcut : shortcuts) {
    if (shortcut.key == key && shortcut.modifiers == relevant) {
      (this->*shortcut.handler)();
      return true;
    }
  }
  return false;
}

// Returning true ends the event here, and its receiver never sees it. Everything not handled goes
// on to the base class.
bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::StatusTip) {
    // A pop-up menu is a window of its own, where status tips stop: the hints of every pop-up
    // menu of this window are passed on to the hint line here.
    auto *menu = qobject_cast<QMenu *>(watched);
    if (menu && menu->parentWidget() && menu->parentWidget()->window() == this) {
      SetHintLine(static_cast<QStatusTipEvent *>(event)->tip());
      return true;
    }
  }
  if (event->type() == QEvent::ToolTip && watched == MyTreeView1->viewport()) {
    // Tips show a caption that the tree cuts off, and only while "TreeTipsVisible" is set.
    auto *help = static_cast<QHelpEvent *>(event);
    // For an event of the viewport, pos() is already in viewport coordinates, as itemAt expects.
    // The caption counts as cut off when the right edge of its rectangle lies beyond the
    // viewport's width.
    QTreeWidgetItem *item = MyTreeView1->itemAt(help->pos());
    if (FTreeTips && item &&
        MyTreeView1->visualItemRect(item).right() > MyTreeView1->viewport()->width())
      QToolTip::showText(help->globalPos(), item->text(0), MyTreeView1->viewport());
    else
      QToolTip::hideText();
    // Ends the event in both cases; otherwise the tree's own tooltip handling would run as well.
    return true;
  }
  // Qt sends key events to window objects too, which are no widgets; isWidgetType keeps them out
  // and makes the cast below valid. Shortcuts are taken before the focused widget sees the key,
  // but not while a modal dialog or a menu is open and not for keys typed in another window.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() == this && !QApplication::activeModalWidget() &&
        !QApplication::activePopupWidget()) {
      auto *key = static_cast<QKeyEvent *>(event);
      if (FormShortCut(key->key(), key->modifiers())) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::event(QEvent *event) {
  // The status tip of a child widget travels up through its parents until one takes it, and ends
  // here in the hint line.
  if (event->type() == QEvent::StatusTip) {
    SetHintLine(static_cast<QStatusTipEvent *>(event)->tip());
    return true;
  }
  // The type is compared before the cast, as only PostPrivateMessage makes events of this type. A
  // parameter of 1 allows the last document to be loaded when the command line names nothing.
  if (event->type() == static_cast<QEvent::Type>(int(QEvent::User) + int(MsgFollowCommandLine))) {
    FollowCommandLine(static_cast<TPrivateEvent *>(event)->WParam() == 1);
    return true;
  }
  if (event->type() == static_cast<QEvent::Type>(int(QEvent::User) + int(MsgCountSubItems))) {
    CountSubItems(static_cast<TPrivateEvent *>(event)->WParam());
    return true;
  }
  // Posted by BindEngine when the engine came from the program's own package: the program file
  // itself is then opened as the document.
  if (event->type() == static_cast<QEvent::Type>(int(QEvent::User) + int(MsgOpenOwnPackage))) {
    OpenDocument(FProgramPath);
    if (OutlineAreaVisible()) MyTreeView1->setFocus();
    return true;
  }
  return QMainWindow::event(event);
}

// ---- documents and commands ----

QString TMainForm::DocumentPath() const { return FOutline->DocumentPath(); }

bool TMainForm::OpenDocument(const QString &path) { return FOutline->OpenDocument(path); }

void TMainForm::CloseDocument() { FOutline->CloseDocument(); }

// Asks the other windows one after another. A window that is slow to answer holds this call up
// until the channel's time limit, for each question put to it.
IOutlineHost::TOtherHolders TMainForm::FindOtherHolders(const QString &path) {
  TOtherHolders holders;
  if (!FChannel) return holders;
  QList<TPeerWindow> owners;
  if (FChannel->FindDocumentOwners(path, owners) <= 0) return holders;
  // The search through the channel includes this window, which is no other holder. Windows are
  // compared by their socket path.
  owners.removeAll(FChannel->Self());
  for (const TPeerWindow &owner : owners) {
    // One window that refuses is enough. A window that no longer answers counts as willing to
    // share, so an ended process cannot block the document.
    if (!FChannel->MayShareDocument(owner)) holders.Unshared = true;
  }
  if (!owners.isEmpty()) {
    const TPeerWindow first = owners.first();
    // The callback may be kept and called later, even after Shutdown has deleted the channel.
    // QPointer is null by then and the call does nothing.
    QPointer<TInstanceChannel> channel(FChannel);
    holders.BringFirstToTop = [channel, first] {
      if (channel) channel->BringToTop(first);
    };
  }
  return holders;
}

void TMainForm::LoadFolderLinks() { FItemLinks->LoadFolderLinks(); }

int TMainForm::FillLinkedItemsMenu(QMenu *submenu) {
  return FItemLinks->FillLinkedItemsMenu(submenu);
}

bool TMainForm::GotoItemPath(const QString &path) { return FItemLinks->GotoItemPath(path); }

void TMainForm::SetDocumentCaption(const QString &caption, const QString &applicationTitle) {
  setWindowTitle(caption);
  MyTools::SetApplicationTitle(applicationTitle);
}

// Goes further than ClearPanes: it also blanks the browser, if one was ever created, and switches
// back to the text view through the menu handler, which sets the menu's check mark too.
void TMainForm::ResetPanes() {
  Frame_RTFViewer->Clear();
  if (Frame_WebBrowser) Frame_WebBrowser->NavigateBlank();
  if (Frame_Attachment) Frame_Attachment->Clear();
  Frame_ItemLink->Clear();
  Menu_RTFViewerClick();
}

// ---- item display ----

void TMainForm::MyTreeView1Changing(QTreeWidgetItem *node, bool &allowChange) {
  if (!node) return;
  // An item that no longer exists in the document cannot be selected, and the tree stays on the
  // current one. The old text is cleared only when the change goes ahead. The history learns of
  // both outcomes.
  allowChange = FOutline->ItemExists(node);
  if (allowChange) Frame_RTFViewer->Clear();
  FHistory->Record(node, allowChange);
}

void TMainForm::MyTreeView1Change(QTreeWidgetItem *node) {
  // ShowItem asks FItemText for the name of the text file to look for, so a name left from the
  // previous item has to go first.
  FItemText->ResetTextFileName();
  ShowItem(node ? TOutline::ItemPath(node) : QString());
  UpdateNodeStatus(node);
}

void TMainForm::ClearPanes() {
  Frame_RTFViewer->Clear();
  if (Frame_Attachment) Frame_Attachment->Clear();
  Frame_ItemLink->Clear();
  SetTextPaneVisible(true);
  SetBrowserPaneVisible(false);
}

void TMainForm::ShowItem(const QString &itemPath) {
  // No node, as after the selection was cleared, empties the panes.
  if (itemPath.isEmpty()) {
    ClearPanes();
    return;
  }
  QString path = itemPath;
  while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
  path += QLatin1Char('\\');
  const TVSK_DllWrapper *dll = FEngine.get();
  // Stays 0 without an engine, without an open document or when the document has no such folder;
  // these cases are then treated like the root, which shows empty panes.
  const vsk_handle folder =
      dll && FOutline->Document() != 0
          ? dll->vsk_get_folder(FOutline->Document(), path.toUtf8().constData(), 0)
          : 0;
  if (folder == 0 || path.compare(QLatin1String(TOutline::RootPath), Qt::CaseInsensitive) == 0) {
    ClearPanes();
    return;
  }
  // An item that has the text file is shown in the text pane. One without it is offered to the
  // browser, and if no page can be composed for it, the text pane comes back. If the file exists
  // but its text cannot be shown, the panes stay as they are.
  if (dll->vsk_folder_getfile(folder, FItemText->TextFileName().toUtf8().constData(), 0) != 0) {
    if (FItemText->ShowItemText(path)) {
      SetTextPaneVisible(true);
      SetBrowserPaneVisible(false);
    }
  } else if (!ComposeWebPage(path)) {
    SetTextPaneVisible(true);
    SetBrowserPaneVisible(false);
  }
  // A hidden attachment area is neither filled nor shown here; "AutoHideAttach" hides it for
  // an item without files.
  if (AttachmentAreaVisible() && Frame_Attachment) {
    const bool listed = Frame_Attachment->ListAttachments(path);
    if (FOptions.AutoHideAttach() && !listed) SetAttachmentArea(false);
  }
  if (ItemLinkAreaVisible() && !FItemLinks->ListItemLinks(path) && FOptions.AutoHideItemLink())
    SetItemLinkArea(false);
  // Comes last because the steps above may just have hidden an area, and ShowItemFigures counts
  // for itself exactly when an area is hidden.
  ShowItemFigures(path);
}

bool TMainForm::ComposeWebPage(const QString &itemPath) {
  return FWebPage && FWebPage->ComposeWebPage(itemPath);
}

void TMainForm::ShowItemFigures(const QString &itemPath) {
  // A visible attachment pane has reported its rows; otherwise the window counts the files.
  if (!AttachmentAreaVisible() || !Frame_Attachment) {
    TFindEntries files;
    // Three files give "3 ". No files, or a negative result, give an empty panel instead of a
    // zero.
    const int count = FOutline->EnumFiles(itemPath, &files, FOptions.ShowRemovedEntries());
    SetAttachmentStatus(count > 0 ? QString::number(count) + QLatin1Char(' ') : QString());
  }
  // The link pane reports its own rows while its area shows.
  if (!ItemLinkAreaVisible()) SetLinkStatus(FItemLinks->LinkCountText(itemPath));
}

void TMainForm::UpdateNodeStatus(QTreeWidgetItem *node) {
  // Counting is put off until the event loop runs, so that moving quickly through the outline
  // stays smooth. The raised number makes earlier requests stale: when 5, 6 and 7 are waiting, 7
  // alone still matches FCountRequest and is counted.
  PostPrivateMessage(this, MsgCountSubItems, ++FCountRequest);
  Panel_Status->SetPanel(TMainStatusBar::NodeTime, NodeTimeText(node));
}

// Without a node, engine, document or folder the text is empty. "err!" marks an item that exists
// but whose time cannot be read or is no real date, such as one with month 0.
QString TMainForm::NodeTimeText(QTreeWidgetItem *node) const {
  if (!node || !FEngine || FOutline->Document() == 0) return QString();
  const vsk_handle folder = FEngine->vsk_get_folder(
      FOutline->Document(), TOutline::ItemPath(node).toUtf8().constData(), 0);
  if (folder == 0) return QString();
  vsk_time time{};
  if (FEngine->vsk_entry_gettime(&time, folder, 0) <= 0) return QStringLiteral("err!");
  const QDate date(time.year, time.month, time.day);
  const QTime clock(time.hour, time.minute, time.second);
  if (!date.isValid() || !clock.isValid()) return QStringLiteral("err!");
  const QLocale locale;
  return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(clock, LongTimeFormatWithoutZone(locale));
}

void TMainForm::CountSubItems(int request) {
  if (request != FCountRequest) return;  // a newer selection posted its own count
  QTreeWidgetItem *node = MyTreeView1->currentItem();
  if (!node) {
    Panel_Status->SetPanel(TMainStatusBar::NodeStat, QString());
    return;
  }
  // Direct children; the walk below finds the number of all descendants.
  const int sub = node->childCount();
  // Depth first from -1, so that the node itself makes 0. Pending events run now and then;
  // a moved selection or a deleted node ends the count, the panel keeping its text.
  const quint64 deleted = FDeletedNodes;
  int all = -1;
  // An explicit stack replaces recursion, so the depth of the outline does not matter and the walk
  // can be dropped at any step.
  std::vector<QTreeWidgetItem *> pending{node};
  while (!pending.empty()) {
    // Reached at 0, 32, 64 and so on: the interim number is shown and waiting events are handled,
    // so that the window stays usable during a long count.
    if (all >= 0 && all % 32 == 0) {
      Panel_Status->SetPanel(TMainStatusBar::NodeStat, QString::number(all));
      QCoreApplication::processEvents();
      // The handled events may have deleted nodes whose pointers are still on the stack, so this
      // check must come before the next one is taken. Any deletion since the start ends the count,
      // whichever node it was.
      if (FShutDown || request != FCountRequest || deleted != FDeletedNodes ||
          MyTreeView1->currentItem() != node)
        return;
    }
    QTreeWidgetItem *next = pending.back();
    pending.pop_back();
    ++all;
    // Children are pushed from last to first, so the first one is on top and is visited next.
    for (int i = next->childCount(); i-- > 0;) pending.push_back(next->child(i));
  }
  // Three children without any of their own give "3"; if those hold five more nodes between them,
  // the text is "3 / 8".
  Panel_Status->SetPanel(TMainStatusBar::NodeStat,
                         sub == 0     ? QStringLiteral("No Sub")
                         : all == sub ? QString::number(sub)
                                      : QString::number(sub) + QStringLiteral(" / ") +
                                            QString::number(all));
}

void TMainForm::NodeDeleted(QTreeWidgetItem *node) {
  // A running CountSubItems compares this counter with the value it started from and stops when
  // they differ. The history is told as well, since it works with the tree's nodes.
  ++FDeletedNodes;
  FHistory->NodeDeleted(node);
}

void TMainForm::LoadNodeIcons() { FNodeIcons->LoadNodeIcons(); }

void TMainForm::DropNodeIcons() { FNodeIcons->DropNodeIcons(); }

void TMainForm::ClearVisitHistory() { FHistory->Clear(); }

void TMainForm::Btn_GoBackClick() { FHistory->Btn_GoBackClick(PopMenu_Back); }

void TMainForm::Btn_GoForwardClick() { FHistory->Btn_GoForwardClick(PopMenu_Forward); }

// Hides the area without touching the stored option, which only Menu_FoundListAreaClick writes.
void TMainForm::ClearFoundList() {
  FSearch->ClearFoundList();
  FFoundListChecked = false;
  SetFoundListArea(false);
}

void TMainForm::DocumentClosed() {
  for (TMainStatusBar::TPanel panel :
       {TMainStatusBar::EditorStat, TMainStatusBar::AttachmentStat, TMainStatusBar::LinkStat,
        TMainStatusBar::NodeTime, TMainStatusBar::NodeStat})
    Panel_Status->SetPanel(panel, QString());
  StoreWindowPlacement();
}

void TMainForm::FollowCommandLine(bool loadLast) {
  // With any parameter on the command line the last document is not loaded, even if no usable path
  // was among them.
  const TCommandLine line = TCommandLine::Parse(FParameters);
  if (line.hasParameters) {
    if (line.documentPath.isEmpty()) {
      // A path that names no file is reported rather than met with an empty window.
      if (!line.missingPaths.isEmpty())
        MyTools::MsgBox(QStringLiteral("File doesn't exist '") + line.missingPaths.last() +
                        QLatin1Char('\''));
      return;
    }
    if (line.mode == TCommandLine::ViewMode) {
      OpenDocument(line.documentPath);
      return;
    }
    // Convert mode ends the program in every case.
    FExeConverter->ConvertFromCommandLine(
        FProgramPath, FEngine ? QString::fromStdString(FEngine->Path()) : QString(),
        line.documentPath);
    close();
    return;
  }
  // DocumentOpen can already be true here, for example when the program's own package was opened
  // by the event posted before this one.
  if (loadLast && FOptions.LoadLastFile() && !DocumentOpen()) {
    const QString last = FOptions.LastDocument();
    if (!last.isEmpty()) OpenDocument(last);
  }
}

// Gives the search its access to the window as a set of callbacks. They capture this window and
// read its members when called, so they see the state of that moment and must not be used after
// the window is gone.
TMainSearch::TWindow TMainForm::SearchWindow() {
  TMainSearch::TWindow w;
  w.Window = this;
  w.FoundListPanel = Panel_FoundList;
  w.SelectNode = [this](QTreeWidgetItem *node) { MyTreeView1->setCurrentItem(node); };
  w.FoundListAreaVisible = [this] { return FoundListAreaVisible(); };
  w.SetFoundListArea = [this](bool visible) {
    FFoundListChecked = visible;
    SetFoundListArea(visible);
  };
  // The handler toggles the area, so this may be called only while the found list is visible;
  // otherwise it would open it. It also stores the new state in the options.
  w.HideFoundList = [this] { Menu_FoundListAreaClick(); };
  w.ShowAttachmentArea = [this] {
    // Shown with the plain setter, so the stored choice of the user does not change because a
    // search needed the area.
    if (!AttachmentAreaVisible()) SetAttachmentArea(true);
  };
  w.LocateAttachment = [this](const QString &name) {
    return Frame_Attachment->LocateAttachment(name);
  };
  // Escape sets the flag in FormShortCut. It stays set until the search clears it, so an old key
  // press has to be cleared before a new search begins.
  w.CancelRequested = [this] { return FSearchCancelRequested; };
  w.ClearCancelRequest = [this] { FSearchCancelRequested = false; };
  return w;
}

bool TMainForm::ShowItemFileAsText(const QString &fileName) {
  return FItemText->ShowItemFileAsText(fileName);
}

void TMainForm::Menu_OpenClick() { FOutline->Menu_OpenClick(); }

void TMainForm::Menu_CloseClick() { FOutline->Menu_CloseClick(); }
void TMainForm::Menu_FindClick() { FSearch->Menu_FindClick(); }
void TMainForm::Menu_FindNextClick() { FSearch->Menu_FindNextClick(); }
void TMainForm::Menu_FindPrevClick() { FSearch->Menu_FindPrevClick(); }
// The converter gets the path of the engine that is loaded now, or an empty string when there is
// none.
void TMainForm::Menu_MakeExecutableClick() {
  FExeConverter->Menu_MakeExecutableClick(
      FProgramPath, FEngine ? QString::fromStdString(FEngine->Path()) : QString());
}
void TMainForm::Menu_ExitClick() { close(); }
void TMainForm::Menu_OptionsClick() {
  TDlgBox_Options dialog(&FOptions, this);
  // A cancelled dialog has written no display options, so there is nothing to apply to the panes.
  if (dialog.exec() != QDialog::Accepted) return;
  ApplyOptionsToPanes();
  ShowSelectedItemAfresh();
}

// Selecting the node that is already current would emit no change. Clearing the selection first
// makes the tree report it anew, so the item runs through ShowItem with the new options. The node
// is looked up again by its path instead of by the old pointer, and if it is not found nothing
// stays selected.
void TMainForm::ShowSelectedItemAfresh() {
  QTreeWidgetItem *node = MyTreeView1->currentItem();
  if (!node) return;
  const QString itemPath = TOutline::ItemPath(node);
  MyTreeView1->setCurrentItem(nullptr);
  if (QTreeWidgetItem *again = FOutline->FindNodeByPath(itemPath))
    MyTreeView1->setCurrentItem(again);
}

void TMainForm::Menu_WebSiteClick() { ShellOpen(QLatin1String(ProductInfo::WebAddress)); }

void TMainForm::Menu_AboutClick() {
  TDlgBox_About dialog(this, AboutFacts(), [this](const QString &address) { ShellOpen(address); });
  dialog.exec();
}

// Package and Engine point at members of this window and are not copied, so the facts are valid
// only as long as both exist. The modal About dialog is their one user here.
TAboutFacts TMainForm::AboutFacts() const {
  TAboutFacts facts;
  facts.DocumentPath = DocumentPath();
  facts.Package = &FPackageInfo;
  facts.Engine = FEngine.get();
  facts.Document = FOutline->Document();
  // Walks the whole tree to count the items, closed branches included.
  for (QTreeWidgetItemIterator it(MyTreeView1); *it; ++it) ++facts.OutlineItems;
  facts.ItemLinks = FItemLinks->FolderLinks().Count();
  facts.CurrentNode = TOutline::ItemPath(MyTreeView1->currentItem());
  facts.NodeIcons = static_cast<int>(FNodeIcons->CustomNames().size());
  facts.TextDefFont = FOptions.TextDefFont();
  return facts;
}

// ---- instance requests ----

bool TMainForm::AcceptsRequests() const {
  // A running search lets events run; a request must not close the document under it.
  return isEnabled() && !QApplication::activeModalWidget() && !(FSearch && FSearch->Busy());
}

void TMainForm::CloseDocumentRequested() { CloseDocument(); }

void TMainForm::OpenLastDocumentRequested() {
  // Switches LocateLastNode on for this one opening, whatever the user has chosen, and puts the
  // user's choice back at the end. That happens also when the last document is missing and nothing
  // is opened.
  const bool locate = FOptions.LocateLastNode();
  FOptions.SetLocateLastNode(true);
  const QString last = FOptions.LastDocument();
  if (!last.isEmpty() && QFileInfo(last).isFile()) OpenDocument(last);
  FOptions.SetLocateLastNode(locate);
}

void TMainForm::BringToTopRequested() {
  // raise and activateWindow do not bring back a minimized window, so it is restored first.
  // Whether it then gets the focus is up to the window system.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}
