/*
 * Starts the real viewer on a small document, sends it a signal and checks that it shuts down
 * normally and leaves its temporary folder empty. The signal is sent only after the viewer has
 * reported the document as open, so it meets a running window and not a start half done.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

#include "TInstanceChannel.h"
#include "TTestDocument.h"
#include "support/ViewerProcess.h"

// A real viewer process, ended by a signal: it must close as its window would close, not die.
class TTerminationSignalsTest : public QObject {
  Q_OBJECT

 private slots:
  void closesInOrder_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
  }

  void closesInOrder() {
    QFETCH(int, signalNumber);
    QTemporaryDir dir, temp;
    const QString document = dir.filePath("guide.olv");
    QVERIFY(MakeDocument(document, {"One", "Two"},
                         {{"One", "_~_~_notes.rtf", "{\\rtf1 First note}"}}));

    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each row has a temporary folder of its own, so anything found there comes from this run.
    environment.insert("TMPDIR", temp.path());
    viewer.setProcessEnvironment(environment);
    viewer.setProgram(QStringLiteral(OLV_VIEWER_PATH));
    viewer.setArguments({document});
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start();
    QVERIFY(viewer.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(OpenPathOf(viewer.processId()), document, 20000);

    QCOMPARE(::kill(pid_t(viewer.processId()), signalNumber), 0);
    QVERIFY(viewer.waitForFinished(20000));
    // A process killed by the signal's default action would be reported as CrashExit.
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
    // Nothing of the run is left in its temporary folder.
    const QDir own(temp.filePath(QStringLiteral("olvview-%1").arg(::getuid())));
    QVERIFY2(own.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(),
             qPrintable(own.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ")));
  }
};

QTEST_MAIN(TTerminationSignalsTest)
#include "TTerminationSignals_qtest.moc"
