/*
 * Checks the shell helpers: joining paths, starting programs, opening documents, choosing a
 * folder, file icons and type names, and the question asked before a program file is opened.
 * Programs are really started through /bin/sh, and marker files in temporary folders show that
 * they ran. Documents and addresses are caught by the test object itself, registered as Qt's URL
 * handler, and collected in m_opened. Dialogs are answered by a timer or by a TMsgBoxRecorder.
 */
#include <QtTest>

#include "ShellTools.h"

#include "MsgBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QTemporaryDir>

using namespace MyTools;

class TestShellTools : public QObject {
  Q_OBJECT

public slots:
  // QDesktopServices calls its handler by name through the meta-object, so this has to stay a slot
  // taking one QUrl.
  void openUrl(const QUrl& url) { m_opened << url; }

private slots:
  // Exactly one separator ends up between the parts, however many either side brings. An empty
  // folder therefore gives "/x", and an empty name leaves "/a/".
  void joinPath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    QTest::newRow("separators on both sides") << "/a/b/" << "/c" << "/a/b/c";
    QTest::newRow("repeated separators") << "/a//" << "//c/d" << "/a/c/d";
    QTest::newRow("none") << "a" << "b" << "a/b";
    QTest::newRow("empty folder") << "" << "x" << "/x";
    QTest::newRow("empty name") << "/a" << "" << "/a/";
    QTest::newRow("root") << "/" << "x" << "/x";
  }

  void joinPath() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(JoinPath(folder, name), joined);
  }

  void programPath() {
    QCOMPARE(ProgramPath(), QCoreApplication::applicationFilePath());
    QVERIFY(ProgramFolder().endsWith('/'));
    // Joining the folder, which ends in a separator, with the file name must give the program's
    // path back without a doubled one.
    QCOMPARE(JoinPath(ProgramFolder(), QFileInfo(ProgramPath()).fileName()), ProgramPath());
  }

  void runProgram() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("started");
    const auto pid = RunProgram("/bin/sh", "-c \"echo x > " + marker + "\"", "open");
    QVERIFY(pid.has_value());
    QVERIFY(*pid > 0);
    // RunProgram doesn't wait for the program, so the marker is polled for until it appears.
    QTRY_VERIFY(QFileInfo::exists(marker));
    QVERIFY(!RunProgram("/no/such/program", "", "open").has_value());
    QVERIFY(!RunProgram("", "", "open").has_value());
  }

  // Documents and addresses go to the desktop's handler; an empty file starts the parameters.
  void runDocumentOpensThroughTheDesktop() {
    // While these handlers are set, openUrl calls for the two schemes come here and start nothing
    // on the desktop.
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    QDesktopServices::setUrlHandler("https", this, "openUrl");
    QTemporaryDir dir;
    QFile document(dir.filePath("note.txt"));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.close();
    m_opened.clear();
    // The result 0 means that the desktop took the document and there is no process id; an empty
    // optional means failure.
    QCOMPARE(RunProgram(document.fileName(), "", "open"), std::optional<qint64>(0));
    QCOMPARE(RunProgram("", "https://example.org/x", "open"), std::optional<qint64>(0));
    QVERIFY(!RunProgram(dir.filePath("missing.txt"), "", "open").has_value());
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    // Two entries only: the missing file was refused before it reached the handler.
    QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(document.fileName()), QUrl("https://example.org/x")}));
  }

  void runProgramAndWait() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("done");
    QVERIFY(RunProgramAndWait("/bin/sh", "-c \"sleep 0.3; echo x > " + marker + "\"", "open"));
    // A single look without polling is enough, because the call returns only after the shell has
    // slept 0.3 seconds and written the marker.
    QVERIFY(QFileInfo::exists(marker));
    // The flag is set from the start, so the wait for a five-second program ends with false.
    const bool abort = true;
    QVERIFY(!RunProgramAndWait("/bin/sh", "-c \"sleep 5\"", "open", &abort));
    QVERIFY(!RunProgramAndWait("/no/such/program", "", "open"));
  }

  void browseForFolder_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
  }

  // The start folder is passed with a trailing separator, while the dialog's folder and the result
  // are expected without one.
  void browseForFolder() {
    QFETCH(bool, accept);
    QTemporaryDir dir;
    QString shownFolder;
    // Queued first, because BrowseForFolder blocks until its dialog is closed.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      shownFolder = dialog->directory().absolutePath();
      // QFileDialog makes accept protected, so it is invoked by name as a slot.
      if (accept)
        QMetaObject::invokeMethod(dialog, "accept");
      else
        dialog->reject();
    });
    const QString chosen = BrowseForFolder(nullptr, "Export to", dir.path() + "/");
    QCOMPARE(shownFolder, dir.path());
    QCOMPARE(chosen, accept ? dir.path() : QString());
  }

  void fileIconsAndTypeNames() {
    // Type names are the MIME types' comments, found by extension without regard to case.
    const QMimeDatabase types;
    QCOMPARE(FileTypeName("a.TXT"), types.mimeTypeForName("text/plain").comment());
    QCOMPARE(FileTypeName("page.html"), types.mimeTypeForName("text/html").comment());
    QVERIFY(FileTypeName("a.TXT") != FileTypeName("page.html"));
    // Icons come from the theme by type, the generic icon of the type's family standing in.
    const QStringList textNames{"text-plain", "text-x-generic"};
    const QStringList imageNames{"image-png", "image-x-generic"};
    QVERIFY2(textNames.contains(FileIcon("a.txt").name()), qPrintable(FileIcon("a.txt").name()));
    QVERIFY2(imageNames.contains(FileIcon("a.png").name()), qPrintable(FileIcon("a.png").name()));
    QVERIFY(!FileIcon(QDir::tempPath()).isNull());
    // A name without an extension still gets an icon.
    QVERIFY(!FileIcon("no-extension").isNull());
  }

  // Any one sign is enough to count as a program: the execute bit, the content or the name. The
  // same notes.txt is harmless text without the bit and a program with it, and "app.Desktop" shows
  // that the extension's case doesn't matter.
  void programFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exec");
    QTest::addColumn<bool>("program");
    QTest::newRow("text") << "notes.txt" << QByteArray("just text\n") << false << false;
    QTest::newRow("picture") << "a.png" << QByteArray("\x89PNG\r\n\x1a\n") << false << false;
    QTest::newRow("text with exec bit") << "notes.txt" << QByteArray("x") << true << true;
    QTest::newRow("script by content") << "setup" << QByteArray("#!/bin/sh\necho hi\n") << false << true;
    QTest::newRow("script by name") << "run.sh" << QByteArray("echo hi\n") << false << true;
    QTest::newRow("launcher") << "app.Desktop" << QByteArray("[Desktop Entry]\n") << false << true;
    QTest::newRow("program") << "tool" << QByteArray("\x7f" "ELF\x02\x01\x01") << false << true;
  }

  void programFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, exec);
    QFETCH(bool, program);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // The mode is set outright, so the execute bit depends on the data row alone.
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (exec) mode |= QFileDevice::ExeOwner;
    QVERIFY(file.setPermissions(mode));
    QCOMPARE(IsProgramFile(file.fileName()), program);

    // A program is opened only after a question that names it, with No as its default.
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
    // The recorder answers No, so a program is refused, while another file is accepted without a
    // question.
    QCOMPARE(ConfirmOpenFile(file.fileName()), !program);
    QCOMPARE(boxes.Count(), program ? 1 : 0);
    if (program) {
      QVERIFY(boxes.Texts().first().contains(name));
      QVERIFY(boxes.Boxes().first().flags & MyTools::MsgBoxDefaultButton2);
      // The same file with the answer Yes shows that the refusal came from the answer.
      boxes.SetDefaultAnswer(MyTools::ButtonYes);
      QVERIFY(ConfirmOpenFile(file.fileName()));
    }
  }

  void keyStatesAndTimes() {
    QVERIFY(!IsCtrlDown() && !IsShiftDown() && !IsAltDown());
    // Windows file times count steps of 100 nanoseconds from the start of 1601 in UTC; this count
    // is the start of 1970. A time of 0 gives an invalid date.
    QCOMPARE(FileTimeToLocal(116444736000000000LL).toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    QVERIFY(!FileTimeToLocal(0).isValid());
  }

private:
  QList<QUrl> m_opened;
};

QTEST_MAIN(TestShellTools)
#include "ShellTools_qtest.moc"
