// The main window's item link area: the pane below the outline, its status figure, the
// "Linked Items" entries and following a link, over a real document.
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TFrame_ItemLink.h"
#include "TItemLinks.h"
#include "TMainForm.h"
#include "TMainStatusBar.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTestDocument.h"
#include "__TViewerOptions.h"

namespace {

// The caller owns the window, and each case makes its own after setting the options it needs,
// since the window reads them when it is built.
std::unique_ptr<TMainForm> NewForm() {
  TMainForm::TSetup setup;
  setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
  setup.listen = false;
  return std::make_unique<TMainForm>(setup);
}

// Turns a short name such as "Beta\Gone" into the full path form in which the outline and the link
// table name items.
QString Path(const QString &item) { return QString::fromUtf8(TTestDocument::ItemPath(item)); }

}  // namespace

class TMainFormItemLinksTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  QString FDocument;

  QString LinkStatus(const TMainForm &form) const {
    return form.Panel_Status->PanelText(TMainStatusBar::LinkStat);
  }
  // Making the item current is what refreshes the link pane and the status figure, just as a click
  // in the outline would.
  void Select(TMainForm &form, const QString &item) {
    QTreeWidgetItem *node = form.Outline()->FindNodeByPath(Path(item));
    QVERIFY(node);
    form.MyTreeView1->setCurrentItem(node);
  }
  QString Selected(const TMainForm &form) const {
    return TOutline::ItemPath(form.MyTreeView1->currentItem());
  }

 private slots:
  void initTestCase() {
    QVERIFY(FDir.isValid());
    FDocument = FDir.filePath("links.olv");
    // Each line joins two items with "<::>". The four cover a plain link, one naming Alpha second
    // and in lower case, one to a missing item below Beta and one to an item with no counterpart
    // at all.
    const QByteArray table =
        "\\Organizer\\data\\Alpha\\<::>\\Organizer\\data\\Beta\\\n"
        "\\Organizer\\data\\Gamma\\<::>\\Organizer\\data\\alpha\\\n"
        "\\Organizer\\data\\Alpha\\<::>\\Organizer\\data\\Beta\\Gone\\\n"
        "\\Organizer\\data\\Alpha\\<::>\\Organizer\\data\\Nowhere\\\n";
    QVERIFY(MakeDocument(FDocument, {"Alpha", "Beta", "Gamma", "Lonely"},
                         {{"", "__folder_linktable.txt", table}}));
  }

  // The visibility of the link area is stored, so without this a case that shows it would change
  // the start of the next one.
  void init() { QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively(); }

  void visibleAreaListsTheSelectedItemsLinks() {
    __TViewerOptions().SetLinkAreaVisible(true);
    auto form = NewForm();
    QVERIFY(form->ItemLinkAreaVisible());
    QVERIFY(form->OpenDocument(FDocument));
    QCOMPARE(form->ItemLinks()->FolderLinks().Count(), 4);
    Select(*form, "Alpha");
    // Of the four links naming Alpha, three give a row: Gamma's counts from its other end and
    // regardless of case, Beta\Gone falls back to its parent, and Nowhere finds no item and is
    // dropped.
    QCOMPARE(form->Frame_ItemLink->RowCount(), 3);
    QCOMPARE(form->Frame_ItemLink->RowCaption(0), QString("Beta"));
    QCOMPARE(form->Frame_ItemLink->RowCaption(1), QString("Gamma"));
    QCOMPARE(form->Frame_ItemLink->RowCaption(2), QString("Beta"));  // Beta\Gone shows Beta
    // The pane's resolved rows, not the table's four links.
    QCOMPARE(LinkStatus(*form), QString("3 "));
    QVERIFY(form->Panel_Status->FlagVisible(TMainStatusBar::LinkStat));

    // "Go" on the second row selects Gamma, whose own link then shows.
    form->Frame_ItemLink->ListView2->setCurrentIndex(
        form->Frame_ItemLink->ListView2->model()->index(1, 0));
    form->Frame_ItemLink->Menu_GoClick();
    QCOMPARE(Selected(*form), Path("Gamma"));
    // Gamma appears in one line of the table, the one that leads to Alpha.
    QCOMPARE(form->Frame_ItemLink->RowCount(), 1);
    QCOMPARE(LinkStatus(*form), QString("1 "));

    Select(*form, "Lonely");
    QCOMPARE(form->Frame_ItemLink->RowCount(), 0);
    QCOMPARE(LinkStatus(*form), QString());
    // Without links the figure is an empty text and its flag is hidden, rather than a zero being
    // shown.
    QVERIFY(!form->Panel_Status->FlagVisible(TMainStatusBar::LinkStat));
    QVERIFY(form->ItemLinkAreaVisible());  // no auto-hide unless asked for

    form->CloseDocument();
    QCOMPARE(form->Frame_ItemLink->RowCount(), 0);
    QCOMPARE(LinkStatus(*form), QString());
  }

  void hiddenAreaCountsFromTheTable() {
    auto form = NewForm();
    QVERIFY(!form->ItemLinkAreaVisible());
    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Alpha");
    QCOMPARE(form->Frame_ItemLink->RowCount(), 0);  // not filled while hidden
    // With the area hidden the figure counts the table's lines for Alpha without resolving them,
    // so Nowhere is included and the result is 4, not the 3 of the visible pane.
    QCOMPARE(LinkStatus(*form), QString("4 "));
    Select(*form, "Beta");
    // Only the line that names Beta itself counts; the one to Beta\Gone belongs to another path.
    QCOMPARE(LinkStatus(*form), QString("1 "));

    // Showing the area (Ctrl+9) fills it for the selected item at once and stores the state.
    QVERIFY(form->FormShortCut(Qt::Key_9, Qt::ControlModifier));
    QVERIFY(form->ItemLinkAreaVisible());
    QVERIFY(__TViewerOptions().LinkAreaVisible());
    // The item was selected while the area was hidden, so the row shows that opening the area
    // fills it without a new selection.
    QCOMPARE(form->Frame_ItemLink->RowCount(), 1);
    QCOMPARE(form->Frame_ItemLink->RowCaption(0), QString("Alpha"));

    // "Hide Link Area" of the pane's menu hides it again.
    form->Frame_ItemLink->Menu_HideLinkArea->trigger();
    QVERIFY(!form->ItemLinkAreaVisible());
    QVERIFY(!__TViewerOptions().LinkAreaVisible());
  }

  // Hiding works in one direction: an item without links closes the area, and it then stays closed
  // until the user shows it.
  void autoHideHidesTheAreaForAnItemWithoutLinks() {
    __TViewerOptions options;
    options.SetLinkAreaVisible(true);
    options.SetAutoHideItemLink(true);
    auto form = NewForm();
    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Alpha");
    QVERIFY(form->ItemLinkAreaVisible());
    Select(*form, "Lonely");
    QVERIFY(!form->ItemLinkAreaVisible());
    // A hidden area is not shown again by the next item with links.
    Select(*form, "Beta");
    QVERIFY(!form->ItemLinkAreaVisible());
    // Hidden again, the area leaves the figure to the table, which has one line for Beta.
    QCOMPARE(LinkStatus(*form), QString("1 "));
  }

  void linkedItemsMenuFollowsLinks() {
    auto form = NewForm();
    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Alpha");
    QMenu menu;
    // The menu resolves links as the pane does, giving Beta, Gamma and Beta, although the area
    // itself is hidden here.
    QCOMPARE(form->FillLinkedItemsMenu(&menu), 3);
    QCOMPARE(menu.actions().at(1)->text(), QString("Gamma"));
    QCOMPARE(menu.actions().at(1)->statusTip(), QString("Goto: 'Gamma'"));
    menu.actions().at(1)->trigger();
    QCOMPARE(Selected(*form), Path("Gamma"));
    // A missing item leads to its nearest existing parent and counts as success. Nowhere has no
    // such item to offer, so the call returns false and the selection stays on Beta.
    QVERIFY(form->GotoItemPath(Path("Beta\\Gone")));
    QCOMPARE(Selected(*form), Path("Beta"));
    QVERIFY(!form->GotoItemPath(Path("Nowhere")));
    QCOMPARE(Selected(*form), Path("Beta"));
  }

  void documentWithoutTableHasNoLinks() {
    const QString plain = FDir.filePath("plain.olv");
    QVERIFY(MakeDocument(plain, {"Alpha"}));
    auto form = NewForm();
    // A document with links is opened first, so that links left over from it would show up in the
    // second. Both have an item "Alpha", which would otherwise still match the old table.
    QVERIFY(form->OpenDocument(FDocument));
    QVERIFY(form->OpenDocument(plain));
    QCOMPARE(form->ItemLinks()->FolderLinks().Count(), 0);
    Select(*form, "Alpha");
    QCOMPARE(LinkStatus(*form), QString());
  }
};

QTEST_MAIN(TMainFormItemLinksTest)
#include "TMainFormItemLinks_qtest.moc"
