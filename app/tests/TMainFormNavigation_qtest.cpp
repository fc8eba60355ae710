/*
 * Drives a real main window through its tree, its actions and its key events, and checks the
 * current item, the note in the text pane and the visit history. initTestCase writes one small
 * outline document once, and the cases open it in windows of their own. init empties the
 * configuration before each case, so neither options nor remembered items pass from one to the
 * next. Enabled states are read only after a call to AppIdle. Nodes are looked up afresh by path
 * where they are compared.
 */
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "MsgBox.h"
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TFrame_RTFViewer.h"
#include "TBuiltInNodeIcons.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TNodeData.h"
#include "TNodeIcons.h"
#include "TOutline.h"
#include "TOutlineCommands.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "TVisitHistory.h"
#include "__TViewerOptions.h"

namespace {

std::unique_ptr<TMainForm> NewForm() {
  TMainForm::TSetup setup;
  setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
  setup.listen = false;
  return std::make_unique<TMainForm>(setup);
}

QTreeWidgetItem *Node(TMainForm &form, const QString &item) {
  return form.Outline()->FindNodeByPath(QString::fromUtf8(TTestDocument::ItemPath(item)));
}

// Gives an empty text when no item is current, so that a comparison fails with a readable message
// instead of following a null pointer.
QString Current(TMainForm &form) {
  QTreeWidgetItem *node = form.MyTreeView1->currentItem();
  return node ? node->text(0) : QString();
}

QString PaneText(TMainForm &form) {
  return form.Frame_RTFViewer->RxRichEdit1->Text().trimmed();
}

}  // namespace

// The main window's outline as the user meets it: moving through the items, the back and
// forward buttons and keys, the guards and the node icons.
class TMainFormNavigationTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  QString FDocument;

  // Goes through setCurrentItem one item at a time, so the window meets separate selection
  // changes. The last item ends up current and the earlier ones become steps back.
  void Visit(TMainForm &form, const QStringList &items) {
    for (const QString &item : items) form.MyTreeView1->setCurrentItem(Node(form, item));
  }

 private slots:
  void initTestCase() {
    FDocument = FDir.filePath("walk.olv");
    TVSK_DllWrapper dll(OLV_ENGINE_PATH);
    TTestDocument doc(dll, FDocument);
    QVERIFY(doc.AddItem("A", "Item A") && doc.AddItem("A\\A1", "Item A1") &&
            doc.AddItem("A\\A2", "Item A2") && doc.AddItem("B", "Item B") &&
            doc.AddItem("C", "Item C") && doc.AddItem("D", "Item D") &&
            doc.AddItem("E", "Item E"));
    // The note of "D" becomes {\rtf1 note of D}, which the pane shows as "note of D". The cases
    // tell by this text that the pane followed the tree.
    for (const char *item : {"A", "A\\A1", "A\\A2", "B", "C", "D", "E"})
      QVERIFY(doc.AddFile(item, "_~_~_notes.rtf", QByteArray("{\\rtf1 note of ") + item + "}"));
    QVERIFY(doc.Finish());
  }
  void init() { QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively(); }

  void backAndForwardOverFiveVisits() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    form->AppIdle();
    QVERIFY(!form->Action("Btn_GoBack")->isEnabled());
    Visit(*form, {"A", "B", "C", "D", "E"});
    form->AppIdle();
    QVERIFY(form->Action("Btn_GoBack")->isEnabled());
    QVERIFY(!form->Action("Btn_GoForward")->isEnabled());

    form->Action("Btn_GoBack")->trigger();
    QCOMPARE(Current(*form), QString("Item D"));
    QCOMPARE(PaneText(*form), QString("note of D"));
    // Alt+Left and Alt+Right as in a web browser, wherever the focus is.
    QTest::keyClick(form->MyTreeView1, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Current(*form), QString("Item C"));
    QTest::keyClick(form->Frame_RTFViewer->RxRichEdit1, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Current(*form), QString("Item B"));
    QTest::keyClick(form->MyTreeView1, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(Current(*form), QString("Item C"));
    form->AppIdle();
    QVERIFY(form->Action("Btn_GoForward")->isEnabled());

    // The forward drop-down, built as it opens, jumps two steps at once.
    emit form->PopMenu_Forward->aboutToShow();
    QStringList texts;
    for (QAction *entry : form->PopMenu_Forward->actions()) texts << entry->text();
    // C is current here, so D is one step ahead and E two. Entry 1 of the list, counted from 0, is
    // therefore the jump to E.
    QCOMPARE(texts, QStringList({"&1. Item D", "&2. Item E"}));
    form->PopMenu_Forward->actions()[1]->trigger();
    QCOMPARE(Current(*form), QString("Item E"));
    QCOMPARE(PaneText(*form), QString("note of E"));

    // The back drop-down jumps three steps: E to B.
    emit form->PopMenu_Back->aboutToShow();
    // Behind E lie D, C, B and A, the nearest first, which makes four entries and puts B at index
    // 2.
    QCOMPARE(form->PopMenu_Back->actions().size(), 4);
    QCOMPARE(form->PopMenu_Back->actions()[2]->text(), QString("&3. Item B"));
    form->PopMenu_Back->actions()[2]->trigger();
    QCOMPARE(Current(*form), QString("Item B"));
    form->Action("Btn_GoForward")->trigger();
    QCOMPARE(Current(*form), QString("Item C"));

    form->CloseDocument();
    // The history holds pointers to tree nodes, so none may stay in it once the document is
    // closed.
    QVERIFY(!form->History()->CanGoBack() && !form->History()->CanGoForward());
    form->AppIdle();
    QVERIFY(!form->Action("Btn_GoBack")->isEnabled());
  }

  void reloadDropsTheOldNodesFromTheHistory() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    // With no item current and the history cleared, the four visits below leave exactly three
    // steps back. An item still selected from opening would add a fourth.
    form->MyTreeView1->setCurrentItem(nullptr);  // whatever opening selected
    form->History()->Clear();
    Visit(*form, {"A\\A1", "A\\A2", "B", "A"});
    QCOMPARE(form->History()->BackList().size(), 3);
    QTest::keyClick(form->MyTreeView1, Qt::Key_F5);
    QCOMPARE(Current(*form), QString("Item A"));
    QCOMPARE(PaneText(*form), QString("note of A"));
    // F5 on A replaces its sub-items, so the entries for the old A1 and A2 nodes must go. B lies
    // outside A and keeps its node, hence the comparison by pointer.
    QCOMPARE(form->History()->BackList(), QList<QTreeWidgetItem *>({Node(*form, "B")}));
  }

  void vanishedItemIsRefusedWithTheEnginesText() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    Visit(*form, {"A", "B"});
    // Only the name in the tree node changes, not the document. The path built from it then names
    // an item that the engine can't find.
    TOutlineNode::DataOf(Node(*form, "C"))->Name = "Gone";  // as another program would
    MyTools::TMsgBoxRecorder boxes;
    QTest::keyClick(form->MyTreeView1, Qt::Key_Down);
    QCOMPARE(boxes.Count(), 1);
    QVERIFY(boxes.Texts()[0].contains("Gone"));
    QCOMPARE(Current(*form), QString("Item B"));
    QCOMPARE(PaneText(*form), QString("note of B"));
    // The one step back is A. The refused visit to C must not leave a step of its own.
    QCOMPARE(form->History()->BackList().size(), 1);
  }

  void outlineMenuIsTheWindowsAndHidesTheOutline() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    QCOMPARE(form->PopMenu_Outline, form->OutlineCommands()->PopMenu_Outline);
    QCOMPARE(form->Menu_ItemLinks->title(), QString("Linked Items"));
    QVERIFY(form->OutlineAreaVisible());
    form->OutlineCommands()->Menu_HideOutline->trigger();
    QVERIFY(!form->OutlineAreaVisible());
  }

  void treeIconsFollowTheOption() {
    __TViewerOptions().SetTreeIconsVisible(false);
    auto form = NewForm();
    QVERIFY(form->OpenDocument(FDocument));
    QVERIFY(!form->NodeIcons()->Attached());
    // No scheme folder lies beside the tests: the built-in images stand for it, loaded but not
    // shown while the option is off.
    QCOMPARE(form->NodeIcons()->ImageCount(), TBuiltInNodeIcons::Count);
    __TViewerOptions().SetTreeIconsVisible(true);
    // The setter changes the stored option, and this call brings the change to the window that is
    // already open.
    form->ApplyViewOptions(false);
    QVERIFY(form->NodeIcons()->Attached());
    form->CloseDocument();
    QVERIFY(form->OpenDocument(FDocument));
    // A is a top-level item with sub-items, A1 a leaf one level down, so the two are expected to
    // get different images.
    QCOMPARE(form->NodeIcons()->NodeIconIndex(Node(*form, "A")), 0);
    QCOMPARE(form->NodeIcons()->NodeIconIndex(Node(*form, "A\\A1")), 4);
  }
};

QTEST_MAIN(TMainFormNavigationTest)
#include "TMainFormNavigation_qtest.moc"
