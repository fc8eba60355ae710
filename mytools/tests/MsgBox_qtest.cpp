/*
 * Checks MsgBox in two ways: with a TMsgBoxRecorder, which answers in place of the user and keeps
 * each request, and with the real QMessageBox, which a timer operates. The recorder tests cover
 * the order of answers, nesting and the caption. The real box tests run from a table of flags,
 * button to press and expected code.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "MsgBox.h"

using namespace MyTools;

class MsgBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests; the captions expected below fall back to this name.
  void initTestCase() { QApplication::setApplicationDisplayName("Arbora Viewer"); }

  void recorderAnswersAndRecords() {
    TMsgBoxRecorder boxes(ButtonNo);
    // Queued answers are used up first, then the recorder's default: Yes for the first box and No
    // for the other two.
    boxes.QueueAnswers({ButtonYes});
    QCOMPARE(MsgBox("first?", MsgBoxIconQuestion | MsgBoxYesNo), int(ButtonYes));
    QCOMPARE(MsgBox("second?", MsgBoxIconQuestion | MsgBoxYesNoCancel), int(ButtonNo));
    // Without flags the box is an error with OK alone, yet the recorder still returns its default
    // No, as it doesn't check the answer against the buttons.
    QCOMPARE(MsgBox("broken"), int(ButtonNo));
    QCOMPARE(boxes.Texts(), QStringList({"first?", "second?", "broken"}));
    const MsgBoxRequest &error = boxes.Boxes().at(2);
    QCOMPARE(error.caption, QString("Arbora Viewer"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(boxes.Boxes().at(1).buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(boxes.Boxes().at(0).icon, QMessageBox::Question);
  }

  void recordersNest() {
    TMsgBoxRecorder outer;
    {
      TMsgBoxRecorder inner(ButtonCancel);
      QCOMPARE(MsgBox("inner", MsgBoxOkCancel), int(ButtonCancel));
    }
    // With the inner recorder gone, boxes go to the outer one again; it never saw "inner".
    MsgBox("outer");
    QCOMPARE(outer.Texts(), QStringList({"outer"}));
  }

  void settableTitle() {
    TMsgBoxRecorder boxes;
    SetApplicationTitle("Document.olv - Arbora Viewer");
    MsgBox("x");
    // An empty title brings back the application's display name.
    SetApplicationTitle(QString());
    MsgBox("y");
    QCOMPARE(boxes.Boxes().at(0).caption, QString("Document.olv - Arbora Viewer"));
    QCOMPARE(boxes.Boxes().at(1).caption, QString("Arbora Viewer"));
  }

  // The real box: its caption, icon and buttons, and the codes of the buttons pressed.
  void realBox_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("press");  // a QMessageBox::StandardButton, or 0 for Escape
    QTest::addColumn<int>("result");
    QTest::newRow("error ok") << unsigned(MsgBoxIconError | MsgBoxOk) << int(QMessageBox::Ok)
                              << int(ButtonOk);
    QTest::newRow("yes") << unsigned(MsgBoxIconQuestion | MsgBoxYesNo) << int(QMessageBox::Yes)
                         << int(ButtonYes);
    QTest::newRow("no") << unsigned(MsgBoxIconQuestion | MsgBoxYesNoCancel) << int(QMessageBox::No)
                        << int(ButtonNo);
    QTest::newRow("escape cancels")
        << unsigned(MsgBoxIconQuestion | MsgBoxYesNoCancel) << 0 << int(ButtonCancel);
    // Without a Cancel button, Escape answers No.
    QTest::newRow("escape on yes/no")
        << unsigned(MsgBoxIconQuestion | MsgBoxYesNo) << 0 << int(ButtonNo);
  }

  void realBox() {
    QFETCH(unsigned, flags);
    QFETCH(int, press);
    QFETCH(int, result);
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Queued before MsgBox blocks, so it runs in the box's event loop, when the box is the active
    // modal widget.
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      QVERIFY(box);
      caption = box->windowTitle();
      icon = box->icon();
      if (press == 0)
        QTest::keyClick(box, Qt::Key_Escape);
      else
        box->button(static_cast<QMessageBox::StandardButton>(press))->click();
    });
    QCOMPARE(MsgBox("text", flags), result);
    // Also fails if the lambda never found the box, because the caption then stays empty.
    QCOMPARE(caption, QString("Arbora Viewer"));
    // The mask 0xF0 cuts the icon out of the flags, leaving the buttons aside.
    QCOMPARE(icon,
             (flags & 0xF0) == MsgBoxIconError ? QMessageBox::Critical : QMessageBox::Question);
  }
};

QTEST_MAIN(MsgBoxTest)
#include "MsgBox_qtest.moc"
