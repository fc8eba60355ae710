/*
 * Checks the status bar widget by itself: fixed-width panels packed against the right edge, a hint
 * line that takes the room left over, and a progress display that takes the hint line's place
 * while it runs. Each slot builds a fresh bar, so nothing carries over, and the two table-driven
 * slots read their rows from the function of the same name ending in _data.
 */
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include "TMainStatusBar.h"

class TMainStatusBarTest : public QObject {
  Q_OBJECT

 private slots:
  void panelsKeepTheirWidthsFromTheRight_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("hintWidth");
    // At 800 the panels, gaps and margins use 384, leaving 416. At 200 they don't fit, and the
    // hint width must stop at 0.
    QTest::newRow("wide") << 800 << 416;
    QTest::newRow("narrow") << 200 << 0;
  }
  void panelsKeepTheirWidthsFromTheRight() {
    QFETCH(int, width);
    QFETCH(int, hintWidth);
    TMainStatusBar bar;
    bar.resize(width, TMainStatusBar::BarHeight);
    bar.show();
    // Walks from the last panel to the first. At width 800 the last one must end at 796, and each
    // one before it must end 2 short of its neighbour's left edge.
    int right = width - 4;
    for (int i = TMainStatusBar::PanelCount - 1; i >= 0; --i) {
      const auto panel = static_cast<TMainStatusBar::TPanel>(i);
      const QRect geometry = bar.Panel(panel)->geometry();
      QCOMPARE(geometry.width(), TMainStatusBar::PanelWidth(panel));
      QCOMPARE(geometry.height(), 19);
      QCOMPARE(geometry.x() + geometry.width(), right);
      right = geometry.x() - 2;
    }
    QCOMPARE(bar.HintLinePanel()->width(), hintWidth);
    QCOMPARE(bar.ProgressPanel()->width(), hintWidth);
    QVERIFY(bar.ProgressBar()->width() <= TMainStatusBar::ProgressMaxWidth);
  }

  void hintLineText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Ready" << "  Ready";
    // Leading blanks are replaced by exactly two, not added to them; an empty text gets none.
    QTest::newRow("leading blanks") << "   Loading" << "  Loading";
    QTest::newRow("ampersand shows as written") << "Q&A" << "  Q&A";
    QTest::newRow("empty") << "" << "";
  }
  void hintLineText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TMainStatusBar bar;
    bar.SetHintLine(text, false, false);
    QCOMPARE(bar.HintLine(), shown);
  }

  void highlightIsMaroon() {
    TMainStatusBar bar;
    bar.SetHintLine("Searching", true, true);
    QCOMPARE(bar.HintLinePanel()->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    // The second call shows that the colour doesn't stick to the next hint.
    bar.SetHintLine("Idle", false, false);
    QVERIFY(bar.HintLinePanel()->palette().color(QPalette::WindowText) != QColor(0x80, 0, 0));
  }

  void progressReplacesTheHintLine() {
    TMainStatusBar bar;
    bar.resize(800, 19);
    // A maximum of 0 must not start the display, and the -1 further down ends it.
    bar.ShowProgress(0, "nothing");
    QVERIFY(!bar.ProgressShown());
    bar.ShowProgress(10, "Searching (Esc:Abort)");
    QVERIFY(bar.ProgressShown());
    QVERIFY(bar.HintLinePanel()->isHidden());
    QCOMPARE(bar.ProgressCaption(), " Searching (Esc:Abort)");
    QCOMPARE(bar.ProgressMaximum(), 10);
    // Steps add up: 3 and 3 give 6 of 10.
    bar.StepProgress(3);
    bar.StepProgress(3);
    QCOMPARE(bar.ProgressValue(), 6);
    bar.ShowProgress(-1, QString());
    QVERIFY(!bar.ProgressShown());
    QVERIFY(!bar.HintLinePanel()->isHidden());
  }

  void flagsFollowTheirCounts() {
    TMainStatusBar bar;
    bar.SetPanel(TMainStatusBar::AttachmentStat, "3 ", true);
    QVERIFY(bar.FlagVisible(TMainStatusBar::AttachmentStat));
    bar.SetPanel(TMainStatusBar::AttachmentStat, "", false);
    QVERIFY(!bar.FlagVisible(TMainStatusBar::AttachmentStat));
  }
};

QTEST_MAIN(TMainStatusBarTest)
#include "TMainStatusBar_qtest.moc"
