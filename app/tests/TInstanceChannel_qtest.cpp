/*
 * Checks how viewer windows find each other and exchange requests through sockets in a runtime
 * folder. The questions about an open document go to a fake host behind a real channel, while the
 * rules for modal dialogs, prompts and sharing are tried on whole main windows and on separate
 * viewer processes. The listening side answers from its event loop, so a test that asks over the
 * socket must keep that loop running. The runtime folder is set up once, before the first channel
 * exists, and is shared by all cases.
 */
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>

#include "TTestDocument.h"
#include "support/ViewerProcess.h"
#include "MsgBox.h"
#include "TInstanceChannel.h"
#include "TMainForm.h"
#include "__TViewerOptions.h"

namespace {

// Stands in for a window behind a channel. A test sets its fields directly and reads back what the
// requests did to them.
class TFakeHost : public TInstanceHost {
 public:
  QString path;
  // With 1 the host lets another window open its document too;
  // holderThatDoesNotShareCausesThePrompt sets 0 to bring up the question.
  int share = 1;
  int raised = 0;
  QString OpenDocumentPath() const override { return path; }
  bool AcceptsRequests() const override { return true; }
  void CloseDocumentRequested() override { path.clear(); }
  void OpenLastDocumentRequested() override {}
  void BringToTopRequested() override { ++raised; }
  int ShareAnswer() const override { return share; }
};

// Document names in the parameters are opened by the window itself once events are processed, so
// callers wait with QTRY_COMPARE instead of checking at once.
std::unique_ptr<TMainForm> NewForm(const QStringList &parameters = {}) {
  TMainForm::TSetup setup;
  setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
  setup.parameters = parameters;
  return std::make_unique<TMainForm>(setup);
}

// Asks from another thread, so that the request crosses the socket even to a window of this
// process; the main thread keeps serving meanwhile.
std::optional<TInstanceChannel::TAnswer> AskOverSocket(const TPeerWindow &peer, int message,
                                                       int wParam, const QString &text) {
  // Written by the asking thread and read here only after join(), so it needs no lock; only the
  // flag polled meanwhile is atomic.
  std::optional<TInstanceChannel::TAnswer> answer;
  std::atomic<bool> done = false;
  std::thread asker([&] {
    // The channel is created in the thread that uses it and has no host, since it only asks.
    TInstanceChannel channel(nullptr);
    answer = channel.Send(peer, message, wParam, text);
    done = true;
  });
  (void)QTest::qWaitFor([&] { return done.load(); }, 10000);
  // Needed even after the wait has timed out, because destroying a std::thread that was not joined
  // ends the program.
  asker.join();
  return answer;
}

}  // namespace

class TInstanceChannelTest : public QObject {
  Q_OBJECT

 private slots:
  // A runtime folder of this test's own: one test changes its mode, which must not disturb
  // other tests running at the same time.
  void initTestCase() {
    // The folder is limited to its owner before use, because a folder open to others is refused,
    // as folderOpenToOthersIsRefused shows. The variable must be set before any channel looks the
    // folder up.
    QVERIFY(FRuntime.isValid());
    QVERIFY(QFile::setPermissions(FRuntime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
  }

  // The settings are wiped for each case, but the document is made only once and reused, so no
  // case may change its content.
  void init() {
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    QVERIFY(FDir.isValid());
    FDocument = FDir.filePath("shared.olv");
    if (!QFile::exists(FDocument)) QVERIFY(MakeDocument(FDocument, {"One", "Two"}));
  }

  // Covers the comparison of paths and the limit on the stated size. The size is sent along with
  // the path and counts one more than its bytes.
  void holdsDocumentOverTheSocket_data() {
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("size");  // -1: the path's size + 1
    QTest::addColumn<int>("answer");
    QTest::newRow("same path") << "/d/a.olv" << "/d/a.olv" << -1 << 1;
    QTest::newRow("other case") << "/d/a.olv" << "/D/A.OLV" << -1 << 1;
    // Only ASCII letters fold: other letters of another case are other paths.
    QTest::newRow("non-ASCII other case") << QString::fromUtf8("/d/\xC3\xA4.olv")
                                          << QString::fromUtf8("/d/\xC3\x84.olv") << -1 << 0;
    QTest::newRow("other path") << "/d/a.olv" << "/d/b.olv" << -1 << 0;
    QTest::newRow("no document") << "" << "/d/a.olv" << -1 << 0;
    // The limit lies between these two rows: 511 is still answered with 1, while 512 gives 0 for
    // the very same path.
    QTest::newRow("size 511") << "/d/a.olv" << "/d/a.olv" << 511 << 1;
    QTest::newRow("size 512") << "/d/a.olv" << "/d/a.olv" << 512 << 0;
    // The path has 601 bytes, so the stated size is 602, over the limit; the answer is 0 although
    // both paths are equal.
    const QString longPath = "/" + QString(600, 'x');
    QTest::newRow("long path") << longPath << longPath << -1 << 0;
  }
  void holdsDocumentOverTheSocket() {
    QFETCH(QString, open);
    QFETCH(QString, asked);
    QFETCH(int, size);
    QFETCH(int, answer);
    TFakeHost host;
    host.path = open;
    TInstanceChannel channel(&host);
    QVERIFY(channel.Listen());
    // Counted in UTF-8 bytes, not characters: "/d/a.olv" gives 8 + 1 = 9, and the path with the
    // two-byte letter gives 9 + 1 = 10.
    if (size < 0) size = int(asked.toUtf8().size()) + 1;
    const auto reply = AskOverSocket(channel.Self(), TInstanceChannel::MsgHoldsDocument, size, asked);
    // An answer of 0 is still an answer; an empty result would mean that nothing came back at all.
    QVERIFY(reply.has_value());
    QCOMPARE(reply->value, answer);
  }

  void endedProcessesAreSkipped() {
    const QString folder = TInstanceChannel::RuntimeFolder();
    QVERIFY(!folder.isEmpty());
    // Entries are named after the window class and the process number. This number is above the
    // highest one Linux gives out, so no running process can own it.
    const QString stale = QDir(folder).filePath(QString(TInstanceChannel::ViewerClass) + ".999999999");
    QFile file(stale);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    for (const TPeerWindow &window :
         TInstanceChannel::EnumWindows(QString::fromLatin1(TInstanceChannel::ViewerClass)))
      QVERIFY(window.pid != 999999999);
    // Listing the windows must also delete the entry left behind, not just pass over it.
    QVERIFY(!QFile::exists(stale));
  }

  void folderOpenToOthersIsRefused() {
    const QByteArray folder = QFile::encodeName(TInstanceChannel::RuntimeFolder());
    QVERIFY(!folder.isEmpty());
    // Mode 0755 lets the group and others read and enter the folder, which is enough for it to be
    // refused.
    QCOMPARE(::chmod(folder.constData(), 0755), 0);
    const QString refused = TInstanceChannel::RuntimeFolder();
    TInstanceChannel channel(nullptr);
    const bool listened = channel.Listen();
    ::chmod(folder.constData(), 0700);
    // Checked only after the mode is back at 0700: a failing QVERIFY returns at once and would
    // otherwise leave the folder refused for the following cases.
    QVERIFY(refused.isEmpty());
    QVERIFY(!listened);
  }

  // Sends each request twice, first with a modal dialog showing and then without. The answer 0
  // must leave the document as it was, and 1 must mean that the request was carried out.
  void closeAndOpenRequestsWaitForModalDialogs() {
    // Puts the document into the history, so that the later request to open the last document has
    // one to find.
    __TViewerOptions().AddDocHistory(FDocument, QString());
    auto form = NewForm({FDocument});
    QTRY_COMPARE(form->DocumentPath(), FDocument);
    TInstanceChannel asker(nullptr);
    const TPeerWindow peer = form->Channel()->Self();

    QDialog dialog(form.get());
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QApplication::activeModalWidget());
    QCOMPARE(asker.Send(peer, TInstanceChannel::MsgCloseDocument)->value, 0);
    QCOMPARE(form->DocumentPath(), FDocument);
    dialog.hide();
    QCOMPARE(asker.Send(peer, TInstanceChannel::MsgCloseDocument)->value, 1);
    QCOMPARE(form->DocumentPath(), QString());

    dialog.show();
    QCOMPARE(asker.Send(peer, TInstanceChannel::MsgOpenLastDocument)->value, 0);
    QCOMPARE(form->DocumentPath(), QString());
    dialog.hide();
    // Set to false, away from the default, so that the check at the end notices if opening the
    // document leaves the option switched on.
    __TViewerOptions().SetLocateLastNode(false);
    QCOMPARE(asker.Send(peer, TInstanceChannel::MsgOpenLastDocument)->value, 1);
    QCOMPARE(form->DocumentPath(), FDocument);
    QVERIFY(!__TViewerOptions().LocateLastNode());  // put back afterwards
  }

  // The fake editor listens before the window tries to open the document. Answering Yes raises the
  // editor once and leaves the window empty, with OpenDocument() returning false.
  void holderThatDoesNotShareCausesThePrompt() {
    TFakeHost editor;
    editor.path = FDocument;
    editor.share = 0;
    TInstanceChannel editorChannel(&editor, QString::fromLatin1(TInstanceChannel::EditorClass));
    QVERIFY(editorChannel.Listen());
    auto form = NewForm();
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonYes);
    QVERIFY(!form->OpenDocument(FDocument));
    QCOMPARE(boxes.Texts(),
             QStringList{"The file was opened within another process. Turn to it now?"});
    QCOMPARE(editor.raised, 1);
    QCOMPARE(form->DocumentPath(), QString());
  }

  // Both windows belong to this process, so they must be told apart by more than the process
  // number and still share without a question.
  void twoViewersInOneProcessShare() {
    auto first = NewForm({FDocument});
    QTRY_COMPARE(first->DocumentPath(), FDocument);
    auto second = NewForm();
    MyTools::TMsgBoxRecorder boxes;
    QVERIFY(second->OpenDocument(FDocument));
    QCOMPARE(boxes.Count(), 0);
    // Reopening the document this window holds is not blocked either.
    QVERIFY(second->OpenDocument(FDocument));
    QCOMPARE(boxes.Count(), 0);
  }

  void twoViewerProcessesOpenTheSameDocument() {
    QProcess first, second;
    for (QProcess *process : {&first, &second}) {
      process->setProgram(QStringLiteral(OLV_VIEWER_PATH));
      process->setArguments({FDocument});
      // Passes the viewers' output on to the test's own, so their messages appear beside a
      // failure.
      process->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    first.start();
    QVERIFY(first.waitForStarted());
    // The first viewer must hold the document before the second starts, or the second would find
    // no holder and the case would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(OpenPathOf(first.processId()), FDocument, 20000);
    second.start();
    QVERIFY(second.waitForStarted());
    // A prompt would hold the second viewer before it opens anything.
    QTRY_COMPARE_WITH_TIMEOUT(OpenPathOf(second.processId()), FDocument, 20000);
    // This window, a third, is not prompted either.
    auto form = NewForm();
    MyTools::TMsgBoxRecorder boxes;
    QVERIFY(form->OpenDocument(FDocument));
    QCOMPARE(boxes.Count(), 0);
    for (QProcess *process : {&first, &second}) {
      // Asks the viewer to end and waits up to ten seconds, so that no viewer is left running
      // after the case.
      process->terminate();
      QVERIFY(process->waitForFinished(10000));
    }
  }

 private:
  // Socket paths are short: the runtime folder stays near the root whatever TMPDIR says.
  QTemporaryDir FRuntime{QStringLiteral("/tmp/olv-runtime-XXXXXX")};
  QTemporaryDir FDir;
  QString FDocument;
};

QTEST_MAIN(TInstanceChannelTest)
#include "TInstanceChannel_qtest.moc"
