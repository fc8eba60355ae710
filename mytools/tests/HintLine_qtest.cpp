/*
 * Checks the guard that shows a hint during a long operation, the Escape test that goes with it,
 * and two small scope guards. Each HintLineTest function runs with a recording sink in place of
 * the status bar, so the order of the calls can be compared as text. Keys are posted or clicked
 * into real widgets while a TAutoHintLine lives, to show which of them reach EscPressed, the edit
 * line or a message box.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "HintLine.h"
#include "MsgBox.h"
#include "TAutoTempState.h"
#include "TBeginUpdate.h"
#include "TWaitCursor.h"

namespace {

// Records what reaches the status bar.
class RecordingSink : public IStatusSink {
 public:
  void RunIdleHandler() override { calls << "idle"; }
  void SetHintLine(const QString &text, bool busy) override {
    // The brackets make leading blanks and an empty text visible in the recorded call.
    calls << QString("hint[%1]%2").arg(text).arg(busy ? " busy" : "");
  }
  void ShowProgress(int maximum, const QString &caption) override {
    calls << QString("progress %1 %2").arg(maximum).arg(caption);
  }
  void StepProgress(int delta) override { calls << QString("step %1").arg(delta); }
  QStringList calls;
};

// Posts the events instead of sending them, so they wait in the queue until EscPressed or
// processEvents takes them. The "a" matters because a line edit inserts the event's text and not
// its key code.
void PostKey(QWidget *target, int key) {
  const QString text = key == Qt::Key_A ? QString("a") : QString(QChar(27));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

}  // namespace

class HintLineTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before every test function and data row, so no recorded call carries over to
  // the next.
  void init() {
    MyTools::SetStatusSink(&m_sink);
    m_sink.calls.clear();
  }
  void cleanup() { MyTools::SetStatusSink(nullptr); }

  void busyLineWithProgress() {
    {
      TAutoHintLine hint("   Converting ...", true, false);
      QVERIFY(QGuiApplication::overrideCursor());
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      MyTools::ShowProgress(3, "Converting (Esc:Abort)");
      MyTools::StepProgress(1);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    // Three leading blanks were given and two are shown; the pumping test gives none and also gets
    // two. The end of the scope clears the line first and then ends the progress with maximum 0.
    QCOMPARE(m_sink.calls,
             QStringList({"hint[  Converting ...] busy", "progress 3 Converting (Esc:Abort)",
                          "step 1", "hint[]", "progress 0 "}));
  }

  void pumpingRunsTheIdleHandlerAndShowsNoCursor() {
    {
      // With the third argument set, the idle handler runs before the hint appears and no wait
      // cursor is set, although the line is still marked busy.
      TAutoHintLine hint("Searching ...", true, true);
      QVERIFY(!QGuiApplication::overrideCursor());
    }
    QCOMPARE(m_sink.calls.first(), QString("idle"));
    QCOMPARE(m_sink.calls.at(1), QString("hint[  Searching ...] busy"));
  }

  void guardRestoresOnException() {
    try {
      TAutoHintLine hint("Working", true, false);
      throw 1;
    } catch (int) {
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    // The last recorded call shows that unwinding ran the guard's whole clean-up, down to the
    // progress bar.
    QCOMPARE(m_sink.calls.last(), QString("progress 0 "));
  }

  // Escape counts only as the first key waiting: with A before it the answer is false.
  void escPressed_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("nothing pending") << QList<int>{} << false;
    QTest::newRow("escape") << QList<int>{Qt::Key_Escape} << true;
    QTest::newRow("escape first") << QList<int>{Qt::Key_Escape, Qt::Key_A} << true;
    QTest::newRow("A before escape") << QList<int>{Qt::Key_A, Qt::Key_Escape} << false;
  }

  void escPressed() {
    QFETCH(QList<int>, keys);
    QFETCH(bool, pressed);
    QLineEdit edit;
    edit.show();
    // Handles the events caused by showing the widget, so that only the posted keys are left for
    // the test.
    QCoreApplication::processEvents();
    TAutoHintLine hint("Searching ...", false, false);
    for (int key : keys) PostKey(&edit, key);
    QCOMPARE(MyTools::EscPressed(&edit), pressed);
    QCOMPARE(MyTools::EscPressed(&edit), false);  // the press is taken
    QCOMPARE(edit.text(), QString());             // keys during the operation are swallowed
  }

  // A box opened during the operation still takes the user's keys, and typing into the
  // main window still reaches the Escape test.
  void modalBoxDuringTheOperationTakesInput() {
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    TAutoHintLine hint("Searching ...", false, false);
    QTest::keyClick(edit.windowHandle(), Qt::Key_Escape);
    QVERIFY(MyTools::EscPressed(&edit));
    bool answered = false;
    // MsgBox blocks until it is answered, so the key press is queued beforehand and runs inside
    // the box's own event loop.
    QTimer::singleShot(0, [&] {
      QWidget *box = QApplication::activeModalWidget();
      QVERIFY(box);
      QVERIFY(QTest::qWaitForWindowExposed(box));
      QTest::keyClick(box->windowHandle(), Qt::Key_Y);  // the Yes button's mnemonic
      answered = true;
    });
    QTimer::singleShot(3000, [] {  // never hang the run
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) box->done(0);
    });
    const int result =
        MyTools::MsgBox("Go on?", MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNoCancel);
    // A QVERIFY that fails inside the lambda returns from the lambda only; this flag shows that it
    // ran to its end.
    QVERIFY(answered);
    QCOMPARE(result, int(MyTools::ButtonYes));
  }

  void inputFlowsAgainAfterTheOperation() {
    QLineEdit edit;
    edit.show();
    { TAutoHintLine hint("x", false, false); }
    // The guard is already gone here, so the posted key reaches the edit line as usual.
    PostKey(&edit, Qt::Key_A);
    QCoreApplication::processEvents();
    QCOMPARE(edit.text(), QString("a"));
  }

  void tempStateAndUpdateBrackets() {
    bool busy = false;
    {
      TAutoTempState<bool> flag(busy, true);
      QVERIFY(busy);
    }
    QVERIFY(!busy);

    QListWidget list;
    {
      TBeginUpdate_ListItems outer(&list);
      {
        TBeginUpdate_ListItems inner(&list);
        QVERIFY(!list.updatesEnabled());
      }
      // The end of the inner bracket must not switch updates on again while the outer one is still
      // open.
      QVERIFY(!list.updatesEnabled());
    }
    QVERIFY(list.updatesEnabled());
    TBeginUpdate_TreeNodes none(nullptr);  // a missing tree is no fault
  }

 private:
  RecordingSink m_sink;
};

QTEST_MAIN(HintLineTest)
#include "HintLine_qtest.moc"
