/*
 * Keeps the visited nodes in two lists and moves them across as the user steps. An ordinary change
 * reaches Record, which adds the node being left to the back list and empties the forward list. A
 * step selects its target through the tree, with FClearForward telling Record to spare the forward
 * list, and then moves the later entries over. The buttons trigger the first entry of a freshly
 * built menu, so a click and a menu choice take the same path.
 */
#include "TVisitHistory.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

TVisitHistory::TVisitHistory(QTreeWidget *tree) : FTree(tree) {}

void TVisitHistory::Record(QTreeWidgetItem *target, bool allowed) {
  if (!target) return;
  if (allowed) {
    QTreeWidgetItem *left = FTree->currentItem();
    if (left && (FBack.isEmpty() || FBack.last() != left)) FBack.append(left);
    if (FClearForward) FForward.clear();
  }
  FClearForward = true;
}

void TVisitHistory::NodeDeleted(QTreeWidgetItem *node) {
  FBack.removeAll(node);
  FForward.removeAll(node);
}

void TVisitHistory::Clear() {
  FBack.clear();
  FForward.clear();
}

void TVisitHistory::GoBack(int index) { Step(FBack, FForward, index); }

void TVisitHistory::GoForward(int index) { Step(FForward, FBack, index); }

// A refused selection still moves the later entries and drops the target: the user asked to
// leave them behind, and the target's folder is gone.
void TVisitHistory::Step(QList<QTreeWidgetItem *> &from, QList<QTreeWidgetItem *> &to,
                         int index) {
  // value gives null for an index outside the list, so such a step ends here.
  QTreeWidgetItem *node = from.value(index);
  if (!node) return;
  FClearForward = false;
  FTree->setCurrentItem(node);
  // Only an announced change resets the flag; a node that was already current announces none.
  FClearForward = true;
  // Going back, Record has just added the node left to the end of this list. With A, B, C behind
  // and D current, GoBack(1) moves D, then C across, drops B and keeps A; going forward then
  // reaches C before D.
  for (qsizetype j = from.size() - 1; j > index; --j) {
    if (from[j]) to.append(from[j]);
    from.removeAt(j);
  }
  if (index < from.size()) from.removeAt(index);
}

void TVisitHistory::FillMenu(QMenu *menu, bool back) {
  menu->clear();
  const QList<QTreeWidgetItem *> &list = back ? FBack : FForward;
  for (qsizetype i = list.size() - 1; i >= 0 && menu->actions().size() < MenuEntries; --i) {
    QTreeWidgetItem *node = list[i];
    if (!node) continue;
    const QString caption = node->text(0).left(CaptionLength);
    // Base 16 keeps the access key to one character: the tenth entry starts with "A".
    const QString number = QString::number(menu->actions().size() + 1, 16).toUpper();
    QAction *entry = menu->addAction(QLatin1Char('&') + number + QStringLiteral(". ") + caption);
    entry->setStatusTip((back ? QStringLiteral("Go back: '") : QStringLiteral("Go forward: '")) +
                        caption + QLatin1Char('\''));
    entry->setData(int(i));
    // This is the position in the list, not in the menu: of 20 entries, the first one shown has
    // index 19.
    const int index = int(i);
    QObject::connect(entry, &QAction::triggered, menu, [this, back, index] {
      if (back)
        GoBack(index);
      else
        GoForward(index);
    });
  }
}

void TVisitHistory::PopMenu_BackPopup(QMenu *menu) { FillMenu(menu, true); }

void TVisitHistory::PopMenu_ForwardPopup(QMenu *menu) { FillMenu(menu, false); }

void TVisitHistory::Btn_GoBackClick(QMenu *menu) {
  PopMenu_BackPopup(menu);
  if (!menu->actions().isEmpty()) menu->actions().first()->trigger();
}

void TVisitHistory::Btn_GoForwardClick(QMenu *menu) {
  PopMenu_ForwardPopup(menu);
  if (!menu->actions().isEmpty()) menu->actions().first()->trigger();
}
