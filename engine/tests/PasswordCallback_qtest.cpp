/*
 * Tests the password callback from its dialog up to the real engine. Most tests install
 * TDialogAnswers, which takes the place of the user through the dialog hook: it records the
 * caption, runs an optional action while the request is pending, then supplies the next prepared
 * answer. One test leaves the hook out and drives the modal dialog by keys. The last two create
 * protected documents in a temporary folder and let the engine itself call PasswordCallback,
 * checking the number of requests, the prompts and the error texts.
 */
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>

#include "MsgBox.h"
#include "PasswordCallback.h"
#include "ShowEngineError.h"
#include "TDlgBox_GetPasswd.h"
#include "TVSK_DllWrapper.h"

namespace {

// Answers every password dialog in place of the user and records what it was asked.
class TDialogAnswers {
 public:
  struct TAnswer {
    int Result;
    QString Typed;
  };
  QList<TAnswer> Answers;  // in order; when they run out, Cancel
  QStringList Captions;
  std::function<void(TDlgBox_GetPasswd &)> During;  // runs while the dialog is "open"

  // The hook captures this, so the object must stay in place while it is installed. The destructor
  // puts the previous hook back, which keeps one test's answers out of the next.
  TDialogAnswers() {
    FPrevious = SetPasswordDialogHook([this](TDlgBox_GetPasswd &dialog) {
      Captions << dialog.windowTitle();
      if (During) During(dialog);
      // Cancel as the fallback makes an unexpected extra request end at once instead of waiting
      // for a user.
      const TAnswer answer =
          Answers.isEmpty() ? TAnswer{TDlgBox_GetPasswd::mrCancel, {}} : Answers.takeFirst();
      // The text is set even when the result is a cancel, so the tests can show that a typed text
      // is then dropped.
      dialog.Edit1->setText(answer.Typed);
      return answer.Result;
    });
  }
  ~TDialogAnswers() { SetPasswordDialogHook(std::move(FPrevious)); }

 private:
  TPasswordDialogHook FPrevious;
};

// Turns null into a visible text, so that a refused request and an empty password compare as
// different.
QString Answer(const char *result) {
  return result ? QString::fromUtf8(result) : "(null)";
}

}  // namespace

class TPasswordCallbackTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the first test, so the variable is set before a test constructs
  // a TVSK_DllWrapper.
  void initTestCase() { qputenv("VSK_WEAK_KDF_FOR_TESTS", "1"); }

  // The null flags are separate columns because constData() of a null QByteArray points to an
  // empty string, never to null. The rows expect kind 1 to take the caption from the text and the
  // other kinds to take it from the title; only kind 2 replaces a missing or empty title with "new
  // item".
  void Titles_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("textNull");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<bool>("titleNull");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("document") << QByteArray("Password of a.olv") << false << QByteArray("a.olv")
                              << false << 1 << "Password of a.olv";
    QTest::newRow("document without text")
        << QByteArray() << true << QByteArray("a.olv") << false << 1 << "Internal errors!!";
    // An empty text is kept as an empty caption; only a null one brings the substitute of the row
    // above.
    QTest::newRow("document, empty text")
        << QByteArray("") << false << QByteArray("t") << false << 1 << "";
    QTest::newRow("item") << QByteArray("Password of \\Organizer\\data\\A\\") << false
                          << QByteArray("Diary") << false << 2 << "Diary";
    QTest::newRow("item with empty title")
        << QByteArray("x") << false << QByteArray("") << false << 2 << "new item";
    QTest::newRow("item without title")
        << QByteArray("x") << false << QByteArray() << true << 2 << "new item";
    QTest::newRow("any other kind")
        << QByteArray("x") << false << QByteArray("Ä title") << false << 0 << "Ä title";
  }
  void Titles() {
    QFETCH(QByteArray, text);
    QFETCH(bool, textNull);
    QFETCH(QByteArray, title);
    QFETCH(bool, titleNull);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    TDialogAnswers answers;
    PasswordCallback(textNull ? nullptr : text.constData(), titleNull ? nullptr : title.constData(),
                     kind);
    // No answer is queued, so the dialog is cancelled. Comparing the whole list also proves that
    // exactly one dialog was asked for.
    QCOMPARE(answers.Captions, QStringList{caption});
  }

  void Answers_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ok") << int(TDlgBox_GetPasswd::mrOk) << "s3cret ü"
                        << "s3cret ü";
    // The callback must return a pointer to an empty string here, since null is its sign for no
    // password.
    QTest::newRow("empty password is not a cancel") << int(TDlgBox_GetPasswd::mrOk) << ""
                                                    << "";
    QTest::newRow("cancel") << int(TDlgBox_GetPasswd::mrCancel) << "typed"
                            << "(null)";
    QTest::newRow("closed") << int(TDlgBox_GetPasswd::mrNone) << "typed"
                            << "(null)";
  }
  void Answers() {
    QFETCH(int, result);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TDialogAnswers answers;
    answers.Answers = {{result, typed}};
    QCOMPARE(Answer(PasswordCallback("t", "t", 1)), expected);
    // The request must be over after a refusal as well as after an answer, or the next one would
    // be turned away.
    QVERIFY(!PasswordRequestBusy());
  }

  void AskPasswordKeepsTheOldTextOnCancel() {
    TDialogAnswers answers;
    // Both calls type "new" into the same variable: the first is cancelled and must leave "old",
    // the second is confirmed and must replace it.
    answers.Answers = {{TDlgBox_GetPasswd::mrCancel, "new"}, {TDlgBox_GetPasswd::mrOk, "new"}};
    std::string password = "old";
    QVERIFY(!AskPassword("t", password));
    QCOMPARE(password, std::string("old"));
    QVERIFY(AskPassword("t", password));
    QCOMPARE(password, std::string("new"));
  }

  void DialogShape() {
    TDlgBox_GetPasswd dialog("Password of a.olv");
    QCOMPARE(dialog.windowTitle(), QString("Password of a.olv"));
    QCOMPARE(dialog.Label1->text(), QString("Enter password:"));
    QCOMPARE(dialog.Image1->pixmap().size(), QSize(32, 32));
    QCOMPARE(dialog.Edit1->echoMode(), QLineEdit::Password);
    dialog.show();
    QCOMPARE(dialog.size(), QSize(322, 118));
    // Asks the edit's own style and passes the edit along, so that the style sheet's character 42
    // is what comes back and not the platform's default bullet.
    QCOMPARE(QChar(dialog.Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                    dialog.Edit1)),
             QChar('*'));
    QCOMPARE(dialog.OKBtn->text(), QString("OK"));
    QVERIFY(dialog.OKBtn->isDefault());
    QCOMPARE(dialog.CancelBtn->text(), QString("Cancel"));
  }

  // The real modal dialog, driven by keys.
  void ModalDialogByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Enter confirms") << int(Qt::Key_Return) << "abc";
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << "(null)";
  }
  void ModalDialogByKeys() {
    QFETCH(int, key);
    QFETCH(QString, expected);
    bool seen = false;
    // Queued before the callback blocks in exec(): the timer fires inside the dialog's own event
    // loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<TDlgBox_GetPasswd *>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen = true;
      QTest::keyClicks(dialog->Edit1, "abc");
      // The key goes to the edit, not to a button: Return must reach the default button OK, and
      // Escape must reject the dialog.
      QTest::keyClick(dialog->Edit1, Qt::Key(key));
    });
    QCOMPARE(Answer(PasswordCallback("t", "t", 1)), expected);
    // Without this check the test could not tell that the keys really went to a dialog.
    QVERIFY(seen);
  }

  void SecondRequestWhileAskingIsRefused() {
    TDialogAnswers answers;
    answers.Answers = {{TDlgBox_GetPasswd::mrOk, "first"}};
    QString nested = "not asked";
    // Stands for the engine calling back while the first dialog is still open. The nested call
    // must return null without a second dialog, hence one caption, and must not disturb the answer
    // "first" of the outer call.
    answers.During = [&](TDlgBox_GetPasswd &) {
      QVERIFY(PasswordRequestBusy());
      nested = Answer(PasswordCallback("again", "again", 2));
      answers.During = nullptr;
    };
    QCOMPARE(Answer(PasswordCallback("t", "t", 1)), QString("first"));
    QCOMPARE(nested, QString("(null)"));
    QCOMPARE(answers.Captions.size(), 1);
    QVERIFY(!PasswordRequestBusy());
  }

  void FailureInsideTheDialogEndsTheRequest() {
    // AskPassword lets the exception through, so PasswordCallback has to turn it into null and
    // still end the request and drop its override cursor.
    const TPasswordDialogHook previous =
        SetPasswordDialogHook([](TDlgBox_GetPasswd &) -> int { throw std::bad_alloc(); });
    QCOMPARE(Answer(PasswordCallback("t", "t", 1)), QString("(null)"));
    SetPasswordDialogHook(previous);
    QVERIFY(!PasswordRequestBusy());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void CursorComesBack() {
    // Qt keeps override cursors on a stack. The callback has to put an arrow on top of this wait
    // cursor and take exactly that one off again; after the test removes its own, nothing may be
    // left.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TDialogAnswers answers;
    // Starts with a shape that is not expected, so the comparison fails if During never runs.
    Qt::CursorShape during = Qt::BlankCursor;
    answers.During = [&](TDlgBox_GetPasswd &) {
      during = QGuiApplication::overrideCursor()->shape();
    };
    PasswordCallback("t", "t", 1);
    QCOMPARE(during, Qt::ArrowCursor);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void PasswordIsWipedOnceTheEventLoopRuns() {
    TDialogAnswers answers;
    answers.Answers = {{TDlgBox_GetPasswd::mrOk, "wipe me"}};
    const char *answer = PasswordCallback("t", "t", 1);
    // The answer must be read before events are processed, because the wipe waits for the event
    // loop.
    QCOMPARE(Answer(answer), QString("wipe me"));
    QCoreApplication::processEvents();
    // The buffer is still ours (a cleared string keeps its storage); its bytes are zero.
    for (int i = 0; i < 7; ++i) QCOMPARE(answer[i], '\0');
  }

  // Through the real engine: a protected document opens with the typed password, not without.
  void RealEngineAsksThroughTheCallback() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TVSK_DllWrapper dll(OLV_ENGINE_PATH);
    const QByteArray path = dir.filePath("locked.olv").toUtf8();
    // The document is created without a callback; its password is set directly and takes effect
    // for the later opens once saved.
    vsk_handle doc = dll.vsk_open_ex(path.constData(), VSK_MODE_CREATE, nullptr, 0);
    QVERIFY(doc != 0);
    QVERIFY(dll.vsk_set_passwd(doc, "open sesame"));
    QVERIFY(dll.vsk_save(doc));
    dll.vsk_close(doc);

    {
      TDialogAnswers answers;
      answers.Answers = {{TDlgBox_GetPasswd::mrOk, "wrong"},
                         {TDlgBox_GetPasswd::mrOk, "open sesame"}};
      doc = dll.vsk_open_ex(path.constData(), VSK_MODE_READONLY, &PasswordCallback, 0);
      QVERIFY(doc != 0);
      // Two captions: the wrong password made the engine ask again, and the right one ended the
      // asking.
      QCOMPARE(answers.Captions.size(), 2);
      dll.vsk_close(doc);
    }
    {
      TDialogAnswers answers;  // cancels
      doc = dll.vsk_open_ex(path.constData(), VSK_MODE_READONLY, &PasswordCallback, 0);
      QCOMPARE(doc, vsk_handle(0));
      // One caption: after a cancel the engine gives up instead of asking again.
      QCOMPARE(answers.Captions.size(), 1);
    }
  }

  // The engine asks again after a wrong password: the prompt says so and counts the tries left;
  // what the engine then reports reaches the box as a sentence.
  void WrongPasswordsAreToldAndCounted() {
    QTemporaryDir dir;
    const TVSK_DllWrapper dll(OLV_ENGINE_PATH);
    const QByteArray path = dir.filePath("locked.olv").toUtf8();
    vsk_handle doc = dll.vsk_open_ex(path.constData(), VSK_MODE_CREATE, nullptr, 0);
    QVERIFY(doc != 0);
    QVERIFY(dll.vsk_get_folder(doc, "\\Organizer\\data\\Diary\\", 1) != 0);
    QVERIFY(dll.vsk_entry_sethint(dll.vsk_get_folder(doc, "\\Organizer\\data\\Diary\\", 0), "Diary"));
    QVERIFY(dll.vsk_set_folderpasswd(doc, "\\Organizer\\data\\Diary\\", "key"));
    QVERIFY(dll.vsk_set_passwd(doc, "open sesame"));
    QVERIFY(dll.vsk_save(doc));
    dll.vsk_close(doc);

    TDialogAnswers answers;
    QStringList prompts;
    // Collected while the dialog is pending, since AskPassword destroys it, label included, before
    // returning.
    answers.During = [&](TDlgBox_GetPasswd &dialog) { prompts << dialog.Label1->text(); };
    answers.Answers = {{TDlgBox_GetPasswd::mrOk, "a"}, {TDlgBox_GetPasswd::mrOk, "b"},
                       {TDlgBox_GetPasswd::mrOk, "c"}};
    MyTools::TMsgBoxRecorder boxes;
    QCOMPARE(dll.vsk_open_ex(path.constData(), VSK_MODE_READONLY, &PasswordCallback, 0), vsk_handle(0));
    // Three wrong answers use up the tries: the first prompt is plain, the next two count down
    // from 2 to 1, with "try" in the singular at the end. The open then fails with handle 0.
    QCOMPARE(prompts, (QStringList{"Enter password:", "Wrong password, 2 tries left. Enter password:",
                                   "Wrong password, 1 try left. Enter password:"}));
    QVERIFY(ShowEngineError(&dll));
    QVERIFY2(boxes.Texts().last().startsWith("Wrong password for"), qPrintable(boxes.Texts().last()));

    // Once the event loop has run, the next request is a fresh one; a wrong answer then a right
    // one opens the document.
    QCoreApplication::processEvents();
    // Emptied so that the next comparison sees only the second open, whose count must start again
    // at 2.
    prompts.clear();
    answers.Answers = {{TDlgBox_GetPasswd::mrOk, "x"}, {TDlgBox_GetPasswd::mrOk, "open sesame"}};
    doc = dll.vsk_open_ex(path.constData(), VSK_MODE_READONLY, &PasswordCallback, 0);
    QVERIFY(doc != 0);
    QCOMPARE(prompts, (QStringList{"Enter password:", "Wrong password, 2 tries left. Enter password:"}));

    // Cancelling an item's password: the item's title in a sentence.
    QCoreApplication::processEvents();
    answers.Answers.clear();
    // The document is open by now, but the folder has a password of its own. With no answers left
    // the request is cancelled, and the message names the folder by the hint set above.
    QCOMPARE(dll.vsk_get_folder(doc, "\\Organizer\\data\\Diary\\", 0), vsk_handle(0));
    QVERIFY(ShowEngineError(&dll));
    QCOMPARE(boxes.Texts().last(), QString("No password was given for the item \"Diary\""));
    dll.vsk_close(doc);
  }
};

// Supplies main() with a QApplication, which the widgets need; the .moc include follows because
// the Q_OBJECT class is defined in this source.
QTEST_MAIN(TPasswordCallbackTest)
#include "PasswordCallback_qtest.moc"
