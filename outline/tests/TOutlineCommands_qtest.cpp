/*
 * Drives the outline's keys, clicks and menus on a small document shown in a real window, and
 * checks what they change and what they refuse. Input goes in as key and mouse events or as direct
 * calls of the popup handlers. Menus are recorded in a list instead of being shown, and message
 * boxes go to a recorder, so nothing waits for a user. Items that vanished from the document are
 * staged by renaming a node in memory only.
 */
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "MsgBox.h"
#include "TMyTreeView.h"
#include "TNodeData.h"
#include "TOutline.h"
#include "TOutlineCommands.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

// The outline's commands and guards on a real document in a real tree, offscreen.
class TOutlineCommandsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> Dir;
  std::unique_ptr<TVSK_DllWrapper> Dll;
  std::unique_ptr<QWidget> Window;
  // Belongs to Window as its child, like FileMenu, so neither is deleted by hand.
  TMyTreeView *Tree = nullptr;
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TOutline> Outline;
  TOutlineCommands *Commands = nullptr;
  QMenu *FileMenu = nullptr;
  QList<QMenu *> PoppedUp;

  QTreeWidgetItem *Node(const QString &item) {
    return Outline->FindNodeByPath(QString::fromUtf8(TTestDocument::ItemPath(item)));
  }
  // In viewport coordinates, which both the simulated clicks and the context menu handler take.
  QPoint Center(QTreeWidgetItem *node) { return Tree->visualItemRect(node).center(); }
  // As if another program had renamed the item's folder.
  static void Vanish(QTreeWidgetItem *node) { TOutlineNode::DataOf(node)->Name = "Vanished"; }
  // The engine's latest error text, so it must be read before another failing call replaces it.
  QString EngineText() const { return QString::fromUtf8(Dll->_error_getmsg()); }

  // Counts the node itself too. With A and B open the result is 2, and leaves add nothing as long
  // as they are not expanded.
  static int ExpandedCount(QTreeWidgetItem *node) {
    int count = node->isExpanded() ? 1 : 0;
    for (int i = 0; i < node->childCount(); ++i) count += ExpandedCount(node->child(i));
    return count;
  }

 private slots:
  void init() {
    Dir = std::make_unique<QTemporaryDir>();
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    const QString path = Dir->filePath("outline.olv");
    // Each parent is listed before its children. A has the children B and E, and B has C and D.
    QVERIFY(MakeDocument(path, {"A", "A\\B", "A\\B\\C", "A\\B\\D", "A\\E", "F"}));
    Window = std::make_unique<QWidget>();
    Tree = new TMyTreeView(Window.get());
    Tree->resize(300, 300);
    Options = std::make_unique<__TViewerOptions>();
    // Keeps a remembered item from being selected on opening, so a case starts from its own
    // selection.
    Options->SetLocateLastNode(false);
    Outline = std::make_unique<TOutline>(Tree, Options.get());
    Outline->SetEngine(Dll.get());
    Commands = new TOutlineCommands(Outline.get(), Window.get());
    FileMenu = new QMenu(Window.get());
    Commands->SetFileMenu(FileMenu);
    PoppedUp.clear();
    // Takes the place of the real popup, so a test can see which menu would have come up.
    Commands->PopUpMenu = [this](QMenu *menu, const QPoint &) { PoppedUp << menu; };
    QVERIFY(Outline->OpenDocument(path));
    Window->resize(300, 300);
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
  }
  void cleanup() {
    Outline->CloseDocument();
    // The outline works on the tree, which dies with the window, so the outline has to go first.
    Outline.reset();
    Window.reset();
  }

  void reloadKeepsTheSelectedItemAndItsExpansion() {
    QTreeWidgetItem *a = Node("A");
    a->setExpanded(true);
    Tree->setCurrentItem(a);
    // Only compared after the reload, not followed, because the children are built anew.
    QTreeWidgetItem *oldChild = Node("A\\B");
    QList<QTreeWidgetItem *> currents;
    QObject listening;  // ends the connection with this case
    connect(Tree, &QTreeWidget::currentItemChanged, &listening,
            [&](QTreeWidgetItem *current) { currents << current; });
    QTest::keyClick(Tree, Qt::Key_F5);
    // The reloaded node itself survives with the same address; only what lies below it is
    // replaced.
    QCOMPARE(Tree->currentItem(), a);
    // Shown afresh: the selection went to none and back.
    QCOMPARE(currents, QList<QTreeWidgetItem *>({nullptr, a}));
    QVERIFY(a->isExpanded());
    QCOMPARE(a->childCount(), 2);
    QVERIFY(Node("A\\B") != oldChild);
    QVERIFY(!Node("A\\B")->isExpanded());  // one level only
  }

  void enterExpandsAndCollapsesTheWholeSubtree() {
    QTreeWidgetItem *a = Node("A");
    Tree->setCurrentItem(a);
    QTest::keyClick(Tree, Qt::Key_Return);
    QCOMPARE(ExpandedCount(a), 2);  // A and B; the leaves have nothing to show
    QTest::keyClick(Tree, Qt::Key_Return);
    QCOMPARE(ExpandedCount(a), 0);
    // With a modifier the keys are the tree's own.
    QTest::keyClick(Tree, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(Tree, Qt::Key_F5, Qt::ControlModifier);
    QCOMPARE(ExpandedCount(a), 0);
  }

  void outlineMenuFollowsTheSelection_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    // An empty item stands for no selection. The part after the tab is the key that Qt shows at
    // the right edge of the menu.
    QTest::newRow("no node") << "" << false << "Expand / Collapse\tEnter" << false;
    QTest::newRow("collapsed") << "A" << false << "Expand\tEnter" << true;
    QTest::newRow("expanded") << "A" << true << "Collapse\tEnter" << true;
    QTest::newRow("leaf") << "F" << false << "Expand\tEnter" << false;
  }
  void outlineMenuFollowsTheSelection() {
    QFETCH(QString, item);
    QFETCH(bool, expanded);
    Tree->setCurrentItem(item.isEmpty() ? nullptr : Node(item));
    if (!item.isEmpty()) Node(item)->setExpanded(expanded);
    // The handler sets captions and states from the current selection, so it must run after the
    // selection and expansion are in place.
    Commands->PopMenu_OutlinePopup();
    QTEST(Commands->Menu_ExpandCollapse->text(), "caption");
    QTEST(Commands->Menu_ExpandCollapse->isEnabled(), "enabled");
    QStringList entries;
    // Cuts the key from the caption: "Collapse\tEnter" becomes "Collapse". Separators become "-".
    for (QAction *action : Commands->PopMenu_Outline->actions())
      entries << (action->isSeparator() ? "-" : action->text().section('\t', 0, 0));
    QCOMPARE(entries.first(), QString("Linked Items"));
    // entries[3] is the expand or collapse entry. It is compared with itself because its caption
    // varies by row and was checked above; this line is about order and number of entries.
    QCOMPARE(entries.mid(1), QStringList({"-", "Reload", entries[3], "-", "Hide Outline"}));
    QCOMPARE(Commands->Menu_ReloadSubitems->statusTip(),
             QString("Reload all sub items and refresh view"));
  }

  void linkedItemsEnabledOnlyWithEntries() {
    QAction *submenu = Commands->Menu_ItemLinks->menuAction();
    Commands->PopMenu_OutlinePopup();
    QVERIFY(!submenu->isEnabled());
    // The outline does not fill this submenu itself. It asks by signal, and without a receiver the
    // submenu stays empty and disabled.
    connect(Commands, &TOutlineCommands::ItemLinksMenuNeeded, this,
            [](QMenu *menu) { menu->addAction("1. F"); });
    Commands->PopMenu_OutlinePopup();
    QVERIFY(submenu->isEnabled());
    QCOMPARE(Commands->Menu_ItemLinks->actions().size(), 1);  // refilled, not appended
  }

  void contextMenuSelectsTheNodeUnderTheMouse() {
    Tree->setCurrentItem(Node("A"));
    QTreeWidgetItem *f = Node("F");
    Commands->MyTreeView1ContextPopup(Center(f) + QPoint(0, 1));
    QCOMPARE(Tree->currentItem(), f);
    QCOMPARE(PoppedUp, QList<QMenu *>({Commands->PopMenu_Outline}));
  }

  void contextMenuWithoutDocumentIsTheFileMenu() {
    // With no document open there is no item to act on, so the same click leads to the File menu.
    Outline->CloseDocument();
    Commands->MyTreeView1ContextPopup(QPoint(10, 10));
    QCOMPARE(PoppedUp, QList<QMenu *>({FileMenu}));
  }

  // Each road to a vanished item shows the engine's text once and changes nothing.
  void vanishedItemIsRefused_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("left click") << "left";
    QTest::newRow("right click") << "right";
    QTest::newRow("context menu") << "context";
    QTest::newRow("expanding") << "expand";
  }
  void vanishedItemIsRefused() {
    QFETCH(QString, how);
    QTreeWidgetItem *a = Node("A");
    QTreeWidgetItem *f = Node("F");
    Tree->setCurrentItem(f);
    // Only the name in the node's data changes. The path built from it then leads to no folder,
    // while the document stays as it was.
    Vanish(a);
    MyTools::TMsgBoxRecorder boxes;
    if (how == "left") QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(a));
    // A right click is a press followed by a context menu request. Both are played here, yet the
    // total must stay at one box.
    if (how == "right") {
      QTest::mouseClick(Tree->viewport(), Qt::RightButton, {}, Center(a));
      // The context menu that follows a refused press goes with it.
      Commands->MyTreeView1ContextPopup(Center(a) + QPoint(0, 1));
    }
    if (how == "context") Commands->MyTreeView1ContextPopup(Center(a) + QPoint(0, 1));
    if (how == "expand") a->setExpanded(true);
    QCOMPARE(boxes.Count(), 1);
    // Without this check two empty strings would pass the comparison below.
    QVERIFY(!EngineText().isEmpty());
    // Letter case is left out, so the box may capitalise the engine's text.
    QCOMPARE(boxes.Texts()[0].toLower(), EngineText().toLower());
    QCOMPARE(boxes.Boxes()[0].icon, QMessageBox::Critical);
    // The refused action leaves the earlier selection on F, A closed and no menu shown.
    QCOMPARE(Tree->currentItem(), f);
    QVERIFY(!a->isExpanded());
    QVERIFY(PoppedUp.isEmpty());
  }

  void clickOnAnExistingItemSelectsIt() {
    MyTools::TMsgBoxRecorder boxes;
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(Node("F")));
    QCOMPARE(Tree->currentItem(), Node("F"));
    QTest::mouseClick(Tree->viewport(), Qt::RightButton, {}, Center(Node("A")));
    QCOMPARE(Tree->currentItem(), Node("A"));
    QCOMPARE(boxes.Count(), 0);
  }
};

QTEST_MAIN(TOutlineCommandsTest)
#include "TOutlineCommands_qtest.moc"
