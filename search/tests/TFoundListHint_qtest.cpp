// Hits in items of the same title tell apart by their hint: the item's path, as a tooltip and,
// when the mouse moves over the row, on the hint line of the window.
#include <QStatusTipEvent>
#include <QTreeView>
#include <QtTest>

#include "TFrame_FoundList.h"
#include "__TFoundNode.h"

namespace {

// Stands for the main window: keeps the last status tip that reached it.
class THintWindow : public QWidget {
 public:
  QString Hint;

 protected:
  bool event(QEvent *event) override {
    if (event->type() == QEvent::StatusTip) Hint = static_cast<QStatusTipEvent *>(event)->tip();
    return QWidget::event(event);
  }
};

__TFoundNode Hit(const QString &path) {
  __TFoundNode hit;
  hit.FoundPath = path;
  hit.TitleMatched = 1;
  return hit;
}

}  // namespace

class TFoundListHintTest : public QObject {
  Q_OBJECT

 private slots:
  void RowsOfTheSameTitleHintTheirPaths() {
    THintWindow window;
    auto *list = new TFrame_FoundList(&window);
    window.resize(600, 300);
    list->resize(600, 300);
    list->AddFoundNode(Hit(QStringLiteral("\\Organizer\\data\\webpage\\html\\")),
                       QStringLiteral("html"), QStringLiteral("html"));
    list->AddFoundNode(Hit(QStringLiteral("\\Organizer\\data\\album\\html\\")),
                       QStringLiteral("html"), QStringLiteral("html"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const TFoundListModel &model = *list->Model();
    const QStringList expected = {QStringLiteral("webpage/html"), QStringLiteral("album/html")};
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < model.columnCount(); ++column) {
        QCOMPARE(model.data(model.index(row, column), Qt::ToolTipRole).toString(),
                 expected.at(row));
        QCOMPARE(model.data(model.index(row, column), Qt::StatusTipRole).toString(),
                 expected.at(row));
      }
    }

    QTreeView *view = list->ListView2;
    for (int row : {1, 0}) {
      const QPoint at = view->visualRect(model.index(row, 1)).center();
      QTest::mouseMove(view->viewport(), at);
      QCOMPARE(window.Hint, expected.at(row));
    }
  }
};

QTEST_MAIN(TFoundListHintTest)
#include "TFoundListHint_qtest.moc"
