// The item link pane and the "Linked Items" entries over a real outline of a real document.
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "TFrame_ItemLink.h"
#include "TItemLinks.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

namespace {

// Expands a short item name to the full path. The tests compare these paths with link texts and
// outline nodes, and letter case may differ, as in Path("alpha") for the item Alpha.
QString Path(const QString &item) { return QString::fromUtf8(TTestDocument::ItemPath(item)); }

// The phrase is 32 characters long, so four copies make 128 and the cut leaves 100. That is longer
// than the 64 characters a "Linked Items" entry shows, which LinkedItemsMenu relies on.
const QString LongTitle = QString("A title of a hundred characters ").repeated(4).left(100);

}  // namespace

// The document is written once, in initTestCase. Every test function, and every data row, then
// gets its own options, tree, outline, pane and links from init and loses them in cleanup, so
// selections, icons and listed rows don't carry over. Most tests list an item's links, act on the
// pane or the menu, and look at the tree's current item.
class TFrame_ItemLinkTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir;
  std::unique_ptr<TVSK_DllWrapper> Dll;
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TMyTreeView> Tree;
  std::unique_ptr<TOutline> Outline;
  std::unique_ptr<TFrame_ItemLink> Pane;
  std::unique_ptr<TItemLinks> Links;
  // Read through the callback given to Links, so a test can change it after init and the next call
  // sees the new value.
  bool AreaShown = true;

  QTreeWidgetItem *Node(const QString &item) { return Outline->FindNodeByPath(Path(item)); }
  QStringList Captions() const {
    QStringList captions;
    for (int row = 0; row < Pane->RowCount(); ++row) captions << Pane->RowCaption(row);
    return captions;
  }
  // Needs a filled list: the index is taken from the rows that the last listing made.
  void SelectRow(int row) {
    Pane->ListView2->setCurrentIndex(Pane->ListView2->model()->index(row, 0));
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    const QString path = Dir.filePath("links.olv");
    TTestDocument doc(*Dll, path);
    // Parents come before their children: Beta must exist when Beta\Gamma is added.
    QVERIFY(doc.AddItem("Alpha", "Alpha item"));
    QVERIFY(doc.AddItem("Beta", "Beta item"));
    QVERIFY(doc.AddItem("Beta\\Gamma", "Gamma item"));
    QVERIFY(doc.AddItem("X", "X item"));
    QVERIFY(doc.AddItem("Long", LongTitle));
    // Alpha: Beta, Beta\Gamma, X\Gone (shown as X); a path under no top-level item shows nothing.
    QVERIFY(doc.AddFile("", "__folder_linktable.txt",
                        "\\Organizer\\data\\Alpha\\<::>\\Organizer\\data\\Beta\\\r\n"
                        "\\Organizer\\data\\beta\\gamma\\<::>\\Organizer\\data\\ALPHA\\\r\n"
                        "\\Organizer\\data\\Nowhere\\<::>\\Organizer\\data\\Alpha\\\r\n"
                        "\\Organizer\\data\\Alpha\\<::>\\Organizer\\data\\X\\Gone\\\r\n"
                        "\\Organizer\\data\\Long\\<::>\\Organizer\\data\\Beta\\\r\n"));
    // The document is finished here and doc goes out of scope, so init can open the file for each
    // test.
    QVERIFY(doc.Finish());
  }

  void init() {
    Options = std::make_unique<__TViewerOptions>();
    Tree = std::make_unique<TMyTreeView>();
    Outline = std::make_unique<TOutline>(Tree.get(), Options.get());
    // The engine is set before OpenDocument, which needs it to read the file.
    Outline->SetEngine(Dll.get());
    QVERIFY(Outline->OpenDocument(Dir.filePath("links.olv")));
    Pane = std::make_unique<TFrame_ItemLink>(Outline.get(), Options.get());
    AreaShown = true;
    Links = std::make_unique<TItemLinks>(Outline.get(), Pane.get(), [this] { return AreaShown; });
    // All five lines load, as they join five different pairs. The paths Nowhere and X\Gone have no
    // item but still count, because the table doesn't look at the outline.
    QCOMPARE(Links->LoadFolderLinks(), 5);
  }

  // Users go before what they use: Links was given pointers to Outline and Pane, Pane to Outline
  // and Options, and Outline to Tree and Options.
  void cleanup() {
    Links.reset();
    Pane.reset();
    Outline.reset();
    Tree.reset();
    Options.reset();
  }

  // Alpha is in links 0 to 3. Link 2 leads to Nowhere and gets no row, so rows 0, 1 and 2 stand
  // for links 0, 1 and 3, and a row number is not a table index.
  void ListsResolvedLinksWithCaptionsAndIcons() {
    QIcon leaf(QPixmap(16, 16));
    Node("Beta\\Gamma")->setIcon(0, leaf);
    QSignalSpy status(Pane.get(), &TFrame_ItemLink::LinkStatusChanged);
    QVERIFY(Pane->ListItemLinks(Path("alpha"), &Links->FolderLinks()));
    QCOMPARE(Captions(), QStringList({"Beta item", "Gamma item", "X item"}));
    // Copies of a QIcon share its cache key, so equal keys mean that the row shows the very icon
    // set on the node.
    QCOMPARE(Pane->RowIcon(1).cacheKey(), leaf.cacheKey());
    // Compares addresses: the row refers to the link owned by the table, not to a copy.
    QCOMPARE(Pane->RowLink(0), Links->FolderLinks().At(0));
    QCOMPARE(Pane->RowLink(3), nullptr);
    QCOMPARE(status.last().at(0).toString(), QString("3 "));

    // The window's icon lookup, when it gives one, wins over the tree item's icon.
    QIcon custom(QPixmap(8, 8));
    // Answers only for Alpha and gives a null icon for other nodes.
    Pane->SetNodeIconLookup([&](QTreeWidgetItem *node) {
      return node == Node("Alpha") ? custom : QIcon();
    });
    QVERIFY(Pane->ListItemLinks(Path("Beta\\Gamma"), &Links->FolderLinks()));
    QCOMPARE(Captions(), QStringList({"Alpha item"}));
    QCOMPARE(Pane->RowIcon(0).cacheKey(), custom.cacheKey());
  }

  // Beta stands second in both of its links, 0 and 4, so the rows show the first paths. The link
  // of Beta\Gamma is left out, since paths match only as whole texts.
  void ListsTheOtherEndFromEitherSide() {
    QVERIFY(Pane->ListItemLinks(Path("Beta"), &Links->FolderLinks()));
    QCOMPARE(Captions(), QStringList({"Alpha item", LongTitle}));
  }

  // The table names X\Gone, not X, so X itself has no links although Alpha's list shows it. Alpha
  // is listed first so that there are rows to clear.
  void WithoutLinksTheListAndStatusAreEmpty() {
    QVERIFY(Pane->ListItemLinks(Path("Alpha"), &Links->FolderLinks()));
    QSignalSpy status(Pane.get(), &TFrame_ItemLink::LinkStatusChanged);
    QVERIFY(!Pane->ListItemLinks(Path("X"), &Links->FolderLinks()));
    QCOMPARE(Pane->RowCount(), 0);
    QCOMPARE(status.last().at(0).toString(), QString());
    QCOMPARE(Links->LinkCountText(Path("X")), QString());
    // Unresolved, the table's own count: the link to a path under no item counts too.
    QCOMPARE(Links->LinkCountText(Path("Alpha")), QString("4 "));
  }

  // The row numbers count within Alpha's list, in table order.
  void GoSelectsTheLinkedItem_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("selected");
    QTest::newRow("linked item") << 0 << "Beta";
    QTest::newRow("nested item") << 1 << "Beta\\Gamma";
    QTest::newRow("vanished item shows its parent") << 2 << "X";
  }
  void GoSelectsTheLinkedItem() {
    QFETCH(int, row);
    QFETCH(QString, selected);
    Tree->setCurrentItem(Node("Alpha"));
    Links->ListItemLinks(Path("Alpha"));
    QSignalSpy followed(Links.get(), &TItemLinks::ItemPathFollowed);
    Pane->Menu_GoClick();  // no row selected: nothing
    QCOMPARE(Tree->currentItem(), Node("Alpha"));
    SelectRow(row);
    Pane->Menu_GoClick();
    QCOMPARE(TOutline::ItemPath(Tree->currentItem()), Path(selected));
    // The spy was there before the first click, so a count of one also shows that the click
    // without a selection reported nothing.
    QCOMPARE(followed.size(), 1);
  }

  void DoubleClickGoes() {
    Tree->setCurrentItem(Node("Beta"));
    Links->ListItemLinks(Path("Beta"));
    SelectRow(0);
    // Emits the view's signal directly, so the test needs no shown window or mouse position.
    emit Pane->ListView2->doubleClicked(Pane->ListView2->currentIndex());
    QCOMPARE(Tree->currentItem(), Node("Alpha"));
  }

  void GotoItemPathWithoutNodeDoesNothing() {
    Tree->setCurrentItem(Node("Beta"));
    QVERIFY(!Links->GotoItemPath(Path("Nowhere")));
    QVERIFY(!Links->GotoLink(nullptr));
    QCOMPARE(Tree->currentItem(), Node("Beta"));
  }

  void PopupEnablesGoOnlyOnASelectedRow() {
    Links->ListItemLinks(Path("Alpha"));
    Pane->PopMenu_ItemLinkPopup();
    QVERIFY(!Pane->Menu_Go->isEnabled());
    SelectRow(1);
    // The popup handler runs again after the selection changes, as it is what brings the Go entry
    // up to date.
    Pane->PopMenu_ItemLinkPopup();
    QVERIFY(Pane->Menu_Go->isEnabled());
    QCOMPARE(Pane->PopMenu_ItemLink->actions().size(), 3);
    QCOMPARE(Pane->Menu_HideLinkArea->text(), QString("Hide Link Area"));
    QSignalSpy hide(Pane.get(), &TFrame_ItemLink::HideLinkAreaRequested);
    Pane->Menu_HideLinkArea->trigger();
    QCOMPARE(hide.size(), 1);
  }

  // Both rows expect the same two entries, whether they come from the pane's list or straight from
  // the table.
  void LinkedItemsMenu_data() {
    QTest::addColumn<bool>("areaShown");
    QTest::newRow("from the pane") << true;
    QTest::newRow("from the table, area hidden") << false;
  }
  void LinkedItemsMenu() {
    QFETCH(bool, areaShown);
    AreaShown = areaShown;
    Tree->setCurrentItem(Node("Beta"));
    // With the area hidden the pane is left unfilled, so the entries can't come from its rows.
    if (areaShown) Links->ListItemLinks(Path("Beta"));
    QMenu menu;
    menu.addAction("stale entry");
    QCOMPARE(Links->FillLinkedItemsMenu(&menu), 2);
    const QList<QAction *> entries = menu.actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), QString("Alpha item"));
    QCOMPARE(entries[0]->statusTip(), QString("Goto: 'Alpha item'"));
    // 64 characters are exactly two copies of the 32-character phrase, so the shortened text ends
    // in a blank.
    QCOMPARE(entries[1]->text(), LongTitle.left(64));
    QCOMPARE(entries[1]->statusTip(), "Goto: '" + LongTitle.left(64) + "'");
    // The shortened entry still leads to the right item.
    entries[1]->trigger();
    QCOMPARE(Tree->currentItem(), Node("Long"));
  }

  void LinkedItemsMenuOfAnItemWithoutLinksIsEmpty() {
    AreaShown = false;
    Tree->setCurrentItem(Node("X"));
    QMenu menu;
    QCOMPARE(Links->FillLinkedItemsMenu(&menu), 0);
    QVERIFY(menu.actions().isEmpty());
  }

  // Rows hand out links owned by the table, and loading replaces the table. The pane therefore has
  // to lose its rows even when loading fails, as it does here with the document closed.
  void ReloadEmptiesThePaneFirst() {
    Links->ListItemLinks(Path("Alpha"));
    QCOMPARE(Pane->RowCount(), 3);
    Outline->CloseDocument();
    QCOMPARE(Links->LoadFolderLinks(), -1);
    QCOMPARE(Pane->RowCount(), 0);
    QCOMPARE(Links->FolderLinks().Count(), 0);
  }

  void ListLooksLikeTheOutline() {
    Options->SetOutlineFont(MyTools::EncodeFont("Courier New", 11, 0xFF, MyTools::fsBold));
    // The lowest byte is red: 0xCCEEFF has blue CC, green EE and red FF, which is QColor(0xFF,
    // 0xEE, 0xCC) below.
    Options->SetOutlineBkColor(0x00CCEEFF);  // 0xBBGGRR
    Pane->SetIdleBanner("Arbora Viewer 1.0b-5");
    Pane->ApplyLinkListOptions();
    QCOMPARE(Pane->ListView2->font().pointSize(), 11);
    QVERIFY(Pane->ListView2->font().bold());
    QCOMPARE(Pane->ListView2->palette().color(QPalette::Base), QColor(0xFF, 0xEE, 0xCC));
    QCOMPARE(Pane->ListView2->statusTip(), QString("Arbora Viewer 1.0b-5"));
    QVERIFY(Pane->ListView2->isHeaderHidden());
  }
};

// Runs the private slots in the order of their declaration. The moc file is included after the
// class because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TFrame_ItemLinkTest)
#include "TFrame_ItemLink_qtest.moc"
