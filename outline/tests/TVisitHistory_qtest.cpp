/*
 * Drives a visit history by changing the current node of a real tree, then checks the back list,
 * the forward list and the drop-down menus. Each change raises Changing; the handler set up in
 * init() first settles whether the node is allowed and then passes node and verdict to Record(),
 * so the tests rarely feed the history directly. Both lists keep the nearest step last: after
 * visiting A B C and going back twice, the forward list reads "C B" and B comes next. Qt Test runs
 * init() and cleanup() around every test and data row, so no visits carry over.
 */
#include <QMenu>
#include <QSet>
#include <QtTest>

#include "TMyTreeView.h"
#include "TVisitHistory.h"

// The visit history over a real tree whose selection guard refuses the nodes marked vanished,
// wired as the main window wires it.
class TVisitHistoryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TMyTreeView> Tree;
  std::unique_ptr<TVisitHistory> History;
  std::unique_ptr<QMenu> Menu;
  // Nodes the handler in init() refuses. They stay in the tree, so Node() still finds them by
  // caption.
  QSet<QTreeWidgetItem *> Vanished;

  // Searches all levels and returns the first exact match; value(0) turns an empty result into
  // nullptr, which setCurrentItem() would take as "no current node".
  QTreeWidgetItem *Node(const QString &caption) {
    const auto found = Tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
  }
  // Captions are separated by single blanks, so a node whose caption contains a blank can't be
  // visited this way.
  void Visit(const QString &captions) {
    for (const QString &caption : captions.split(' ')) Tree->setCurrentItem(Node(caption));
  }
  static QString Captions(const QList<QTreeWidgetItem *> &list) {
    QStringList captions;
    for (QTreeWidgetItem *node : list) captions << node->text(0);
    return captions.join(' ');
  }
  QString Current() const {
    return Tree->currentItem() ? Tree->currentItem()->text(0) : QString();
  }
  QStringList MenuTexts() const {
    QStringList texts;
    for (QAction *action : Menu->actions()) texts << action->text();
    return texts;
  }

 private slots:
  void init() {
    Tree = std::make_unique<TMyTreeView>();
    for (const char *caption : {"A", "B", "C", "D", "E", "F"})
      new QTreeWidgetItem(Tree.get(), {QLatin1String(caption)});
    History = std::make_unique<TVisitHistory>(Tree.get());
    Menu = std::make_unique<QMenu>();
    Vanished.clear();
    // The verdict must be set before Record() runs, because Record() receives it by value of the
    // moment. For a null node, allow keeps what the tree passed in. The connection ends with the
    // tree, so each init() has to make it again.
    connect(Tree.get(), &TMyTreeView::Changing, this, [this](QTreeWidgetItem *node, bool &allow) {
      if (node) allow = !Vanished.contains(node);
      History->Record(node, allow);
    });
  }
  void cleanup() {
    // The history was built on the raw tree pointer, so it goes before the tree does.
    History.reset();
    Tree.reset();
  }

  // Each step: "visit X", "back", "forward" or "menu back N" / "menu forward N" (the N-th
  // entry of the drop-down menu); then the current node, the back and the forward list.
  void stepsThroughTheLists_data() {
    QTest::addColumn<QString>("visits");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("forward");
    QTest::newRow("three visits, back") << "A B C" << QStringList{"back"} << "B" << "A" << "C";
    QTest::newRow("back twice") << "A B C" << QStringList{"back", "back"} << "A" << ""
                                << "C B";
    QTest::newRow("back twice, forward") << "A B C" << QStringList{"back", "back", "forward"}
                                         << "B" << "A" << "C";
    QTest::newRow("five visits, back four times")
        << "A B C D E" << QStringList{"back", "back", "back", "back"} << "A" << "" << "E D C B";
    QTest::newRow("five visits, back and forward all the way")
        << "A B C D E"
        << QStringList{"back", "back", "back", "back", "forward", "forward", "forward", "forward"}
        << "E" << "A B C D" << "";
    // At E the back list is "A B C D" and the menu shows D, C, B. Entry 3 is B, and the nodes
    // passed over join E on the forward list as "E D C", leaving C as the next step forward.
    QTest::newRow("menu jumps three steps back")
        << "A B C D E" << QStringList{"menu back 3"} << "B" << "A" << "E D C";
    QTest::newRow("menu jump back, forward retraces one by one")
        << "A B C D E" << QStringList{"menu back 3", "forward", "forward"} << "D" << "A B C"
        << "E";
    QTest::newRow("menu jumps forward") << "A B C D E"
                                        << QStringList{"menu back 4", "menu forward 3"} << "D"
                                        << "A B C" << "E";
    // Only the change from A to B counts; selecting B while it is already current leaves the back
    // list at "A".
    QTest::newRow("the same node again adds nothing") << "A B B B" << QStringList{} << "B" << "A"
                                                      << "";
    QTest::newRow("a visit after going back empties forward")
        << "A B C" << QStringList{"back", "back", "visit F"} << "F" << "A" << "";
    // The first step reaches A and empties the back list; the other two find nothing and change
    // neither the node nor the lists.
    QTest::newRow("no more steps than entries")
        << "A B" << QStringList{"back", "back", "back"} << "A" << "" << "B";
  }
  void stepsThroughTheLists() {
    QFETCH(QString, visits);
    QFETCH(QStringList, steps);
    Visit(visits);
    for (const QString &step : steps) {
      const QStringList words = step.split(' ');
      if (words[0] == "visit") Visit(words[1]);
      if (words[0] == "back") History->Btn_GoBackClick(Menu.get());
      if (words[0] == "forward") History->Btn_GoForwardClick(Menu.get());
      if (words[0] == "menu") {
        if (words[1] == "back")
          History->PopMenu_BackPopup(Menu.get());
        else
          History->PopMenu_ForwardPopup(Menu.get());
        // Menu steps count from 1, the action list from 0. An entry beyond the end gives nullptr,
        // and QVERIFY then ends the row before trigger() is reached.
        QAction *entry = Menu->actions().value(words[2].toInt() - 1);
        QVERIFY(entry);
        entry->trigger();
      }
    }
    QTEST(Current(), "current");
    QTEST(Captions(History->BackList()), "back");
    QTEST(Captions(History->ForwardList()), "forward");
  }

  void forwardMenuListsTheNextFirst() {
    Visit("A B C");
    History->Btn_GoBackClick(Menu.get());
    History->Btn_GoBackClick(Menu.get());
    History->PopMenu_ForwardPopup(Menu.get());
    QCOMPARE(MenuTexts(), QStringList({"&1. B", "&2. C"}));
    QCOMPARE(Menu->actions()[0]->statusTip(), QString("Go forward: 'B'"));
    // The same menu still holds two forward entries here. At A there is nothing to go back to, so
    // an empty result also shows that filling the menu discards its earlier entries.
    History->PopMenu_BackPopup(Menu.get());
    QVERIFY(Menu->actions().isEmpty());
  }

  void menuShowsTheFifteenMostRecentInHexadecimal() {
    const QString longCaption = QString(60, 'x');
    // After this renaming the node is found only under the long caption, which is why the loop
    // looks it up that way.
    Node("A")->setText(0, longCaption);
    // Twenty visits alternating between two nodes make twenty back entries.
    for (int i = 0; i < 21; ++i) Tree->setCurrentItem(i % 2 ? Node("B") : Node(longCaption));
    QCOMPARE(History->BackList().size(), 20);
    History->PopMenu_BackPopup(Menu.get());
    const QStringList texts = MenuTexts();
    QCOMPARE(texts.size(), TVisitHistory::MenuEntries);
    // The loop ends on the long caption at i = 20, so entry 1 is the node of i = 19, B. Odd
    // entries are therefore B and even ones the long caption, cut to 48 characters. Entry 10 is
    // numbered A and entry 15, the last, F.
    QCOMPARE(texts.first(), "&1. B");
    QCOMPARE(texts[1], "&2. " + QString(48, 'x'));
    QCOMPARE(texts[9], "&A. " + QString(48, 'x'));
    QCOMPARE(texts.last(), "&F. B");
    QCOMPARE(Menu->actions()[1]->statusTip(), "Go back: '" + QString(48, 'x') + "'");
  }

  void refusedStepKeepsTheSelectionAndDropsTheTarget() {
    Visit("A B C D E");
    Vanished << Node("B");
    History->PopMenu_BackPopup(Menu.get());
    Menu->actions()[2]->trigger();  // B
    QCOMPARE(Current(), "E");
    // The back list was "A B C D". D and C, lying before the target, have moved to the forward
    // list, B is gone from both, and E is in neither because it is still current.
    QCOMPARE(Captions(History->BackList()), "A");
    QCOMPARE(Captions(History->ForwardList()), "D C");
    // The next visit still empties the forward list.
    Visit("F");
    QCOMPARE(Captions(History->ForwardList()), "");
  }

  void deletedNodesLeaveBothListsAndClearEmptiesThem() {
    Visit("A B C A B C");
    History->Btn_GoBackClick(Menu.get());
    QCOMPARE(Captions(History->BackList()), "A B C A");
    QCOMPARE(Captions(History->ForwardList()), "C");
    // NodeDeleted() only informs the history; the tree keeps the node. Removing A turns "A B C A"
    // into "B C", so every occurrence must go, and removing C then clears it from both lists.
    History->NodeDeleted(Node("A"));
    History->NodeDeleted(Node("C"));
    QCOMPARE(Captions(History->BackList()), "B");
    QCOMPARE(Captions(History->ForwardList()), "");
    // Positions past the end or below zero must give nullptr.
    QCOMPARE(History->BackAt(5), nullptr);
    QCOMPARE(History->ForwardAt(-1), nullptr);
    History->Clear();
    QVERIFY(!History->CanGoBack() && !History->CanGoForward());
  }

  void changeToNoNodeRecordsNothing() {
    Visit("A B");
    // B is left for no node, and C is then reached from no node. Neither change may add an entry,
    // so B is missing from the expected list.
    Tree->setCurrentItem(nullptr);
    Visit("C");
    QCOMPARE(Captions(History->BackList()), "A");
  }
};

QTEST_MAIN(TVisitHistoryTest)
#include "TVisitHistory_qtest.moc"
