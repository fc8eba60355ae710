#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "HintLine.h"
#include "IAttachmentHost.h"
#include "IOutlineHost.h"
#include "ITextPaneHost.h"
#include "IWebPageHost.h"
#include "TInstanceChannel.h"
#include "TMainSearch.h"
#include "TMainStatusBar.h"
#include "__TSelfViewerInfo.h"
#include "__TViewerOptions.h"

class QAction;
class QActionGroup;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class TAutoRemoveFile;
class TExeConverter;
class TFrame_Attachment;
class TSelfViewer;
struct TAboutFacts;
class TFrame_ItemLink;
class TFrame_RTFViewer;
class TItemLinks;
class TFrame_WebBrowser;
class TItemText;
class TMyTreeView;
class TNodeIcons;
class TOutline;
class TOutlineCommands;
class TRecentDocMenu;
class TVisitHistory;
class TVSK_DllWrapper;
class TWebPageComposer;

// The single top-level window: it owns the engine, the outline, the panes and the areas they
// live in, the menus, the toolbar and the status bar, and wires them together. The logic of
// each subsystem lives in the class it owns; what stays here is the window's own behaviour.
class TMainForm : public QMainWindow,
                  public TInstanceHost,
                  public IOutlineHost,
                  public IStatusSink,
                  public ITextPaneHost,
                  public IWebPageHost,
                  public IAttachmentHost {
  Q_OBJECT
 public:
  // What start-up needs from outside.
  struct TSetup {
    // The folder of the engine file; the executable's folder when empty.
    QString engineFolder;
    // The command line without the program.
    QStringList parameters;
    // Whether to answer other viewers (tests that build several windows in one process
    // switch it off for all but one).
    bool listen = true;
    // The running executable, which may be a self-viewing package; the real one when empty
    // (tests start windows as if a package were their executable).
    QString programPath;
  };

  static constexpr const char *Title = "Arbora Viewer";
  // Messages the window posts to itself, relative to the first user message number.
  enum TPrivateMessage : int {
    MsgOpenOwnPackage = 101,
    MsgFollowCommandLine = 102,
    MsgCountSubItems = 107
  };

  // Binds the engine; throws what engine binding throws ("Fails to load ..."), after which no
  // window exists.
  TMainForm();
  explicit TMainForm(const TSetup &setup);
  ~TMainForm() override;

  static QString IdleBanner();

  // Hint line and progress of long operations.
  void SetHintLine(const QString &text, bool repaintNow, bool highlight);
  void SetHintLine(const QString &text) { SetHintLine(text, false, false); }
  void ShowProgress(int maximum, const QString &caption) override;
  void StepProgress(int delta) override;
  // Runs whenever the application has nothing else to do.
  void AppIdle();

  // Status figures.
  void SetCaretStatus(const QString &text) override;
  void SetAttachmentStatus(const QString &text) override;
  void SetLinkStatus(const QString &text);
  void SetNodeStatus(const QString &counts, const QString &time);

  // Areas and views.
  void SetOutlineArea(bool visible);
  void SetAttachmentArea(bool visible);
  void SetItemLinkArea(bool visible);
  void SetFoundListArea(bool visible);
  bool OutlineAreaVisible() const;
  bool AttachmentAreaVisible() const;
  bool ItemLinkAreaVisible() const;
  bool FoundListAreaVisible() const;
  void SetTextPaneVisible(bool visible) override;
  void SetBrowserPaneVisible(bool visible) override;
  bool TextPaneVisible() const { return FTextPaneVisible; }
  bool BrowserPaneVisible() const { return FBrowserPaneVisible; }

  void ApplyViewOptions(bool startUp);
  // Applies the options to every pane that exists: one line per pane.
  void ApplyOptionsToPanes();
  // Selects no node and then the selected one again, so that it is shown with the options now
  // in force.
  void ShowSelectedItemAfresh();
  // The first size and place of the window on a fresh configuration, inside workArea.
  static QRect FirstWindowGeometry(const QRect &workArea);
  void StoreWindowPlacement();
  void RestoreWindowPlacement();

  // The menus' shortcuts: true when key with exactly these modifiers is one of them and was
  // carried out.
  bool FormShortCut(int key, Qt::KeyboardModifiers modifiers);
  bool SearchCancelRequested() const { return FSearchCancelRequested; }
  void ClearSearchCancelRequest() { FSearchCancelRequested = false; }

  // Documents.
  bool OpenDocument(const QString &path);
  void CloseDocument();
  QString DocumentPath() const;
  bool DocumentOpen() const override { return !DocumentPath().isEmpty(); }
  TVSK_DllWrapper *Engine() const { return FEngine.get(); }
  TOutline *Outline() const { return FOutline.get(); }
  __TViewerOptions &Options() { return FOptions; }
  // The running executable, and what its package (or the open document's) says.
  const QString &ProgramPath() const { return FProgramPath; }
  const __TSelfViewerInfo &PackageInfo() const { return FPackageInfo; }
  TSelfViewer *SelfViewer() const { return FSelfViewer.get(); }
  // What the About box reports, as things are now.
  TAboutFacts AboutFacts() const;
  // Registers a file to be removed when the run ends, after the engine is released.
  void AddRunTempFile(const QString &path);
  TInstanceChannel *Channel() const { return FChannel; }

  // Shows the item at itemPath in the content panes (an empty path clears them) and its
  // figures in the status bar.
  void ShowItem(const QString &itemPath);
  // The node time stamp at once, the sub-item counts once pending events have run.
  void UpdateNodeStatus(QTreeWidgetItem *node);
  TItemText *ItemText() const { return FItemText.get(); }
  TNodeIcons *NodeIcons() const { return FNodeIcons.get(); }
  TVisitHistory *History() const { return FHistory.get(); }
  TOutlineCommands *OutlineCommands() const { return FOutlineCommands; }
  // The document's item links: the link table, the link pane's list, following links.
  TItemLinks *ItemLinks() const { return FItemLinks.get(); }
  // Fills the outline menu's "Linked Items" submenu for the selected item; its entry count.
  int FillLinkedItemsMenu(QMenu *submenu);
  // Selects the node of path (or its nearest existing ancestor); false when there is none.
  bool GotoItemPath(const QString &path) override;
  // Web page composition: pages, album pages and addresses for the browser pane.
  TWebPageComposer *WebPageComposer() const { return FWebPage.get(); }
  TMainSearch *Search() const { return FSearch.get(); }

  // The deferred start-up action: the command line, else (with loadLast) the last document.
  void FollowCommandLine(bool loadLast);

  // Menu and toolbar handlers.
  void Menu_OpenClick();
  void Menu_CloseClick();
  void Menu_FindClick();
  void Menu_FindNextClick();
  void Menu_FindPrevClick();
  void Menu_MakeExecutableClick();
  void Menu_ExitClick();
  void Menu_OutlineAreaClick();
  void Menu_ItemLinkAreaClick();
  void Menu_AttachmentAreaClick();
  void Menu_FoundListAreaClick();
  void Menu_RTFViewerClick();
  void Menu_WebBrowserClick();
  void Menu_OptionsClick();
  void Menu_WebSiteClick();
  void Menu_AboutClick();
  void Btn_GoBackClick();
  void Btn_GoForwardClick();

  // Outline handlers.
  void MyTreeView1Changing(QTreeWidgetItem *node, bool &allowChange);
  void MyTreeView1Change(QTreeWidgetItem *node);

  // Controls by name, for the panes and for tests.
  QAction *Action(const QString &name) const;
  TMyTreeView *MyTreeView1 = nullptr;
  // The text pane, created at start-up in Panel_Viewer.
  TFrame_RTFViewer *Frame_RTFViewer = nullptr;
  // The item link pane, created at start-up in Panel_ItemLink.
  TFrame_ItemLink *Frame_ItemLink = nullptr;
  // The browser pane, created in Panel_Viewer on first need (it loads the web engine).
  TFrame_WebBrowser *Frame_WebBrowser = nullptr;
  // The attachment pane, created at start-up in Panel_Attachment.
  TFrame_Attachment *Frame_Attachment = nullptr;
  TMainStatusBar *Panel_Status = nullptr;
  QWidget *Panel_Viewer = nullptr;
  QWidget *Panel_Attachment = nullptr;
  QWidget *Panel_ItemLink = nullptr;
  QWidget *Panel_FoundList = nullptr;
  QWidget *Panel_LeftPane = nullptr;
  QMenu *PopMenu_File = nullptr;
  QMenu *PopMenu_View = nullptr;
  // The outline's context menu and its "Linked Items" submenu (see TOutlineCommands).
  QMenu *PopMenu_Outline = nullptr;
  QMenu *Menu_ItemLinks = nullptr;
  // The drop-down menus of "Back" and "Forward".
  QMenu *PopMenu_Back = nullptr;
  QMenu *PopMenu_Forward = nullptr;
  QToolBar *Toolbar971 = nullptr;
  // The Open button's drop-down of recent documents ("PopMenu_DocHistory").
  QMenu *OpenButtonMenu() const;

  // TInstanceHost
  QString OpenDocumentPath() const override { return DocumentPath(); }
  bool AcceptsRequests() const override;
  void CloseDocumentRequested() override;
  void OpenLastDocumentRequested() override;
  void BringToTopRequested() override;

  // IOutlineHost
  TOtherHolders FindOtherHolders(const QString &path) override;
  vsk_password_callback PasswordCallback() override { return &::PasswordCallback; }
  int32_t ReadPackageInfo(const QString &path) override;
  void ClearPackageInfo() override;
  void NodeDeleted(QTreeWidgetItem *node) override;
  void LoadNodeIcons() override;
  void DropNodeIcons() override;
  void ClearVisitHistory() override;
  void SetDocumentCaption(const QString &caption, const QString &applicationTitle) override;
  void LoadFolderLinks() override;
  void ResetPanes() override;
  void ClearFoundList() override;
  void DocumentClosed() override;

  // IStatusSink
  void RunIdleHandler() override { AppIdle(); }
  void SetHintLine(const QString &text, bool busy) override { SetHintLine(text, true, busy); }

  // ITextPaneHost
  QString IdleBannerText() const override { return IdleBanner(); }
  bool OpenInBrowser(const QString &url, bool offline, bool silent) override;

  // IWebPageHost
  TFrame_WebBrowser *BrowserPane() override;

  // IAttachmentHost
  void ShowMenuHint(const QString &text) override { SetHintLine(text); }
  void ToggleAttachmentArea() override { Menu_AttachmentAreaClick(); }
  bool ShowItemFileAsText(const QString &fileName) override;
  bool BrowserAvailable() const override { return true; }
  bool ShowFileInBrowser(const QString &itemPath, const QString &fileName) override;
  void ExportPageReferences(const QString &itemPath, const QString &pagePath) override;

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void BuildLayout();
  void BuildMenus();
  void BuildToolbar();
  QAction *NewAction(const char *name, const QString &caption, const QString &hint,
                     const QString &shortcut, void (TMainForm::*handler)());
  void PopMenu_FilePopup();
  void ApplyOutlineOptions();
  void PopMenu_ViewPopup();
  void Panel_StatusDblClick(TMainStatusBar::TPanel panel);
  void BindEngine(const QString &engineFolder);
  bool StartAsSelfViewer();
  void Shutdown();
  void ClearPanes();
  // The web page of an item without a note; false when none was shown.
  bool ComposeWebPage(const QString &itemPath);
  void ShowItemFigures(const QString &itemPath);
  QString NodeTimeText(QTreeWidgetItem *node) const;
  void CountSubItems(int request);
  TMainSearch::TWindow SearchWindow();

  QString FProgramPath;
  // The package information of the open document (or of the own package at start-up).
  __TSelfViewerInfo FPackageInfo;
  std::unique_ptr<TSelfViewer> FSelfViewer;
  std::unique_ptr<TExeConverter> FExeConverter;
  // One options object serves the whole window; it holds nothing itself.
  __TViewerOptions FOptions;
  std::unique_ptr<TVSK_DllWrapper> FEngine;
  std::unique_ptr<TOutline> FOutline;
  // Loads notes into the text pane; holds the name of the file that is an item's note.
  std::unique_ptr<TItemText> FItemText;
  std::unique_ptr<TNodeIcons> FNodeIcons;
  std::unique_ptr<TVisitHistory> FHistory;
  TOutlineCommands *FOutlineCommands = nullptr;  // a child of this window
  std::unique_ptr<TItemLinks> FItemLinks;
  // Composes the web pages of items without a note and opens addresses in the browser pane.
  std::unique_ptr<TWebPageComposer> FWebPage;
  // The search, the found list and the find dialog.
  std::unique_ptr<TMainSearch> FSearch;
  TInstanceChannel *FChannel = nullptr;
  TRecentDocMenu *FRecentDocs = nullptr;  // a child of the window
  QStringList FParameters;
  // Files that live as long as the run, such as an engine extracted from the own package.
  std::vector<std::unique_ptr<TAutoRemoveFile>> FRunTempFiles;

  QSplitter *Splitter1 = nullptr;
  QSplitter *Splitter2 = nullptr;
  QSplitter *Splitter3 = nullptr;
  QSplitter *Splitter4 = nullptr;
  QActionGroup *FViewGroup = nullptr;
  QActionGroup *FViewButtons = nullptr;
  bool FTextPaneVisible = true;
  bool FBrowserPaneVisible = false;
  bool FFoundListChecked = false;
  bool FSearchCancelRequested = false;
  bool FTreeTips = true;
  bool FShutDown = false;
  // The latest sub-item count asked for; an older one still pending gives up.
  int FCountRequest = 0;
  // Counts node deletions, so that a count that let events run sees its nodes replaced.
  quint64 FDeletedNodes = 0;
};
