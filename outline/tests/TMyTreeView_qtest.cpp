/*
 * Tests that handlers of the tree's before-events can stop a change, and that Qt's own signals
 * report only changes that took place. The tests start from the same small tree: a collapsed
 * "first" with one "child", then "second", with "first" current. Most connect a lambda that notes
 * what was announced and may write an answer into the bool reference, then drive the tree by code,
 * mouse or keys and compare its state. The hierarchy lines are checked by counting pixels instead.
 */
#include <QImage>
#include <QKeyEvent>
#include <QtTest>

#include "TMyTreeView.h"

// The before-events of the tree: each one can refuse what it announces, whichever way the
// change comes (mouse, keys or code).
class TMyTreeViewTest : public QObject {
  Q_OBJECT

  TMyTreeView *Tree = nullptr;
  // Both nodes belong to Tree and are deleted with it in cleanup.
  QTreeWidgetItem *First = nullptr;
  QTreeWidgetItem *Second = nullptr;

  // The result is in viewport coordinates, so the mouse events have to be sent to Tree->viewport()
  // and not to Tree.
  QPoint Center(QTreeWidgetItem *item) { return Tree->visualItemRect(item).center(); }

 private slots:
  // Qt Test runs init and cleanup around every test function and every data row, so no selection,
  // expansion or connection carries over.
  void init() {
    Tree = new TMyTreeView;
    First = new QTreeWidgetItem(Tree, {"first"});
    new QTreeWidgetItem(First, {"child"});
    Second = new QTreeWidgetItem(Tree, {"second"});
    Tree->resize(300, 200);
    Tree->show();
    // Clicks and grabbed pixels need a window that is laid out and on screen. When the wait fails,
    // Qt Test does not go on to the test function.
    QVERIFY(QTest::qWaitForWindowExposed(Tree));
    // Done before a test connects its handlers, so this change does not show up in their records.
    Tree->setCurrentItem(First);
  }
  void cleanup() { delete Tree; }

  // Hierarchy lines: in a row, the node's own column (next to its caption) and the column of
  // each ancestor with a sibling still to come; nothing goes on below the last sibling.
  void hierarchyLinesJoinNodesToParentsAndSiblings() {
    Tree->expandAll();
    QTreeWidgetItem *child = First->child(0);
    // Pixels unlike the row's background in one column of the branch area (0 the leftmost),
    // in the whole row or below its middle.
    auto inked = [this](QTreeWidgetItem *item, int column, bool belowMiddle) {
      const QImage image = Tree->viewport()->grab().toImage();
      const QRect row = Tree->visualItemRect(item);
      const int indent = Tree->indentation();
      // The right edge of the row serves as background, since the short captions do not reach it
      // in a tree 300 wide. The selected row, "first", is not measured.
      const QRgb background = image.pixel(image.width() - 1, row.center().y());
      const int top = belowMiddle ? row.center().y() + 1 : row.top();
      int count = 0;
      // With an indentation of 20, column 1 covers x from 20 to 39.
      for (int y = top; y <= row.bottom(); ++y)
        for (int x = column * indent; x < (column + 1) * indent; ++x)
          count += image.pixel(x, y) != background;
      return count;
    };
    // The pass without lines shows that the counted pixels come from the lines alone. The measured
    // rows have no children, so no expand button adds pixels of its own.
    for (bool lines : {false, true}) {
      Tree->SetHierarchyLines(lines);
      QCOMPARE(Tree->HierarchyLines(), lines);
      QCOMPARE(inked(child, 0, false) > 0, lines);  // "first" has "second" below it
      QCOMPARE(inked(child, 1, false) > 0, lines);  // the child's own
      QCOMPARE(inked(Second, 0, false) > 0, lines);
      QCOMPARE(inked(Second, 0, true), 0);  // the last top-level node
    }
  }

  // The column name has to match the variable that QFETCH names in the test.
  void refusedChangeKeepsCurrentAndSelection_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("code") << "code";
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("keys") << "keys";
  }

  void refusedChangeKeepsCurrentAndSelection() {
    QFETCH(QString, how);
    QList<QTreeWidgetItem *> asked;
    // Captured by reference, so changing it later changes the answer of the handler already
    // connected.
    bool allow = false;
    connect(Tree, &TMyTreeView::Changing, this, [&](QTreeWidgetItem *node, bool &allowChange) {
      asked << node;
      allowChange = allow;
    });
    auto moveToSecond = [&] {
      if (how == "code") Tree->setCurrentItem(Second);
      if (how == "mouse") QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(Second));
      // "first" is collapsed, so the next row down is "second" and not "child".
      if (how == "keys") QTest::keyClick(Tree, Qt::Key_Down);
    };
    moveToSecond();
    // Exactly one entry: a single click or key press must not ask twice.
    QCOMPARE(asked, QList<QTreeWidgetItem *>({Second}));
    QCOMPARE(Tree->currentItem(), First);
    QCOMPARE(Tree->selectedItems(), QList<QTreeWidgetItem *>({First}));

    allow = true;
    moveToSecond();
    QCOMPARE(Tree->currentItem(), Second);
    QCOMPARE(Tree->selectedItems(), QList<QTreeWidgetItem *>({Second}));
  }

  // The tree's own signals fire once for each change that happens, never for a refused one.
  void treeSignalsFollowTheChanges() {
    using TChange = QPair<QTreeWidgetItem *, QTreeWidgetItem *>;
    QList<TChange> changes;
    int selectionChanges = 0;
    connect(Tree, &QTreeWidget::currentItemChanged, this,
            [&](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
              changes << TChange(current, previous);
            });
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, [&] { ++selectionChanges; });
    bool allow = false;
    connect(Tree, &TMyTreeView::Changing, this,
            [&](QTreeWidgetItem *, bool &allowChange) { allowChange = allow; });
    Tree->setCurrentItem(Second);
    QVERIFY(changes.isEmpty());
    QCOMPARE(selectionChanges, 0);
    allow = true;
    Tree->setCurrentItem(Second);
    // The whole list is compared, so the refused attempt must not have left a pair behind. Pairs
    // hold the new node first, then the previous one.
    QCOMPARE(changes, QList<TChange>({TChange(Second, First)}));
    QCOMPARE(selectionChanges, 1);
    QTest::keyClick(Tree, Qt::Key_Up);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.last(), TChange(First, Second));
    // Moving to no node is reported as well, with null as the new node.
    Tree->setCurrentItem(nullptr);
    QCOMPARE(changes.last(), TChange(nullptr, First));
  }

  void keyDownCanTakeAKeyFromTheTree() {
    bool take = true;
    int asked = 0;
    connect(Tree, &TMyTreeView::KeyDown, this, [&](QKeyEvent *, bool &handled) {
      ++asked;
      handled = take;
    });
    QTest::keyClick(Tree, Qt::Key_Down);
    // The handler took the key, so Down did not move the current node.
    QCOMPARE(Tree->currentItem(), First);
    take = false;
    QTest::keyClick(Tree, Qt::Key_Down);
    // The handler sees both presses; only its answer differs, and the second press reaches the
    // tree.
    QCOMPARE(asked, 2);
    QVERIFY(Tree->currentItem() != First);
  }

  void changeToNoNodeIsAnnouncedToo() {
    // Starts as "first", so null afterwards proves that the handler ran.
    QTreeWidgetItem *asked = First;
    connect(Tree, &TMyTreeView::Changing, this,
            [&](QTreeWidgetItem *node, bool &) { asked = node; });
    Tree->setCurrentItem(nullptr);
    QCOMPARE(asked, nullptr);
    // The handler never touched its bool, so a change goes through unless it is refused.
    QCOMPARE(Tree->currentItem(), nullptr);
  }

  void refusedExpansionLeavesTheNodeCollapsed() {
    bool allow = false;
    int asked = 0;
    connect(Tree, &TMyTreeView::Expanding, this, [&](QTreeWidgetItem *node, bool &allowExpansion) {
      QCOMPARE(node, First);
      ++asked;
      allowExpansion = allow;
    });
    First->setExpanded(true);
    QCOMPARE(asked, 1);
    QVERIFY(!First->isExpanded());
    // Right expands a collapsed current node, so the keyboard has to pass the same check as the
    // call in code above.
    QTest::keyClick(Tree, Qt::Key_Right);
    QCOMPARE(asked, 2);
    QVERIFY(!First->isExpanded());

    allow = true;
    QTest::keyClick(Tree, Qt::Key_Right);
    QVERIFY(First->isExpanded());
  }

  void expandAllAnnouncesOnlyNodesWithChildren() {
    QList<QTreeWidgetItem *> asked;
    connect(Tree, &TMyTreeView::Expanding, this,
            [&](QTreeWidgetItem *node, bool &) { asked << node; });
    Tree->expandAll();
    // "child" and "second" have nothing below them and so must not be announced.
    QCOMPARE(asked, QList<QTreeWidgetItem *>({First}));
  }

  void refusedButtonDownDoesNothing() {
    bool allowLeft = false;
    QPoint pressedAt;
    connect(Tree, &TMyTreeView::LButtonDown, this, [&](const QPoint &p, bool &allowDefault) {
      pressedAt = p;
      allowDefault = allowLeft;
    });
    int rightPresses = 0;
    connect(Tree, &TMyTreeView::RButtonDown, this, [&](const QPoint &, bool &allowDefault) {
      ++rightPresses;
      allowDefault = false;
    });
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(Second));
    // The handler gets the position in the same viewport coordinates as the click.
    QCOMPARE(pressedAt, Center(Second));
    QCOMPARE(Tree->currentItem(), First);
    QTest::mouseClick(Tree->viewport(), Qt::RightButton, {}, Center(Second));
    QCOMPARE(rightPresses, 1);
    QCOMPARE(Tree->currentItem(), First);
    allowLeft = true;
    // The same click as the first one, now allowed, selects the node; so it was the refusal that
    // held it back before.
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(Second));
    QCOMPARE(Tree->currentItem(), Second);
  }
};

// Supplies main. The class with Q_OBJECT is defined in this .cpp file, so its generated moc code
// has to be included after it.
QTEST_MAIN(TMyTreeViewTest)
#include "TMyTreeView_qtest.moc"
