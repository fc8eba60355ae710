/*
 * Runs the conversion of documents into self-viewing executables through its menu entry and its
 * command-line entry, and checks the files and the questions that result. The file dialog is a
 * real modal one: a zero timer is set before the blocking menu call and operates the dialog from
 * inside its event loop. Message boxes are answered from a queue by a recorder, which also keeps
 * their texts for comparison. The documents are made anew before each test, while the dummy viewer
 * is written once.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "MsgBox.h"
#include "TExeConverter.h"
#include "TPackageWriter.h"
#include "TTempFile.h"
#include "TTestDocument.h"
#include "__TSelfViewerInfo.h"

namespace {

// A file that cannot be opened reads as empty, which convertsTheChosenDocuments uses to check that
// no executable was made.
QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure too, not just a failed open.
bool WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The recorded texts are compared whole, so this must match the converter's wording to the letter,
// including the note taken from TPackageWriter.
QString Success(const QString &exe) {
  return "The self-viewing executable '" + exe + "' generated successfully. " +
         TPackageWriter::ReceivingMachineNote() + " Would you like to run and test it?";
}

}  // namespace

class TExeConverterTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first test. TMPDIR points into the test's own directory so that the
  // search for leftover temporary files is not disturbed by other programs.
  void initTestCase() {
    qputenv("TMPDIR", FDir.filePath("tmp").toUtf8());
    QVERIFY(QDir().mkpath(FDir.filePath("tmp")));
    FViewer = FDir.filePath("viewer");
    QVERIFY(WriteFile(FViewer, QByteArray(3000, 'v')));
  }

  // Runs before each test and each data row. Removing the folder also removes executables of the
  // row before; a b.exe left there would bring up an overwrite question the next row does not
  // expect.
  void init() {
    QDir docs(FDir.filePath("docs"));
    docs.removeRecursively();
    QVERIFY(docs.mkpath("."));
    for (const char *name : {"a", "b", "c"})
      QVERIFY(MakeDocument(docs.filePath(QString(name) + ".olv"), {QString("Item ") + name}));
  }

  void destinationReplacesOrAppendsTheExtension_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("destination");
    QTest::newRow("extension") << "/d/guide.olv" << "/d/guide.exe";
    QTest::newRow("none") << "/d/guide" << "/d/guide.exe";
    // Only a dot in the file name starts an extension: cutting at the last dot of the whole path
    // would give "/d.exe".
    QTest::newRow("dot in the folder") << "/d.x/guide" << "/d.x/guide.exe";
    QTest::newRow("two dots") << "/d/a.b.olv" << "/d/a.b.exe";
  }
  void destinationReplacesOrAppendsTheExtension() {
    QFETCH(QString, document);
    QFETCH(QString, destination);
    QCOMPARE(TPackageWriter::DestinationOf(document), destination);
  }

  void convertsTheChosenDocuments_data() {
    QTest::addColumn<bool>("oldB");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("packages");  // of a, b, c, the ones that are packages
    const QString docs = FDir.filePath("docs/");
    // Cancel on the first success box ends the run, so b and c are never converted and no further
    // box appears.
    QTest::newRow("Cancel after the first")
        << false << QList<int>{MyTools::ButtonCancel} << QStringList{Success(docs + "a.exe")}
        << QStringList{"a"};
    // The four answers go, in order, to a's success box, the overwrite question, the failure
    // question and c's success box. No after the failure still leads on to c.
    QTest::newRow("declined overwrite, No goes on")
        << true
        << QList<int>{MyTools::ButtonNo, MyTools::ButtonNo, MyTools::ButtonNo, MyTools::ButtonNo}
        << QStringList{Success(docs + "a.exe"), "File exists '" + docs + "b.exe' ! Overwrite it?",
                       "Fails to convert '" + docs + "b.olv'.  Do you want to continue next?",
                       Success(docs + "c.exe")}
        << QStringList{"a", "c"};
    QTest::newRow("overwrite accepted")
        << true << QList<int>{MyTools::ButtonNo, MyTools::ButtonYes, MyTools::ButtonNo, MyTools::ButtonNo}
        << QStringList{Success(docs + "a.exe"), "File exists '" + docs + "b.exe' ! Overwrite it?",
                       Success(docs + "b.exe"), Success(docs + "c.exe")}
        << QStringList{"a", "b", "c"};
  }
  void convertsTheChosenDocuments() {
    QFETCH(bool, oldB);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, packages);
    const QString docs = FDir.filePath("docs/");
    if (oldB) QVERIFY(WriteFile(docs + "b.exe", "old"));
    TExeConverter converter(nullptr);
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonCancel);
    boxes.QueueAnswers(answers);
    QString title;
    // Must be queued before the menu call, which does not return until the dialog is closed; the
    // timer then fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      if (!dialog) return;
      title = dialog->windowTitle();
      dialog->setDirectory(docs);
      // Several files are given to the dialog as quoted names in one string.
      dialog->selectFile("\"a.olv\" \"b.olv\" \"c.olv\"");
      // QFileDialog makes accept protected, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    converter.Menu_MakeExecutableClick(FViewer, OLV_ENGINE_PATH);
    QCOMPARE(title, QString("Convert database into EXE"));
    QCOMPARE(boxes.Texts(), texts);
    for (const char *name : {"a", "b", "c"}) {
      const QString exe = docs + name + ".exe";
      __TSelfViewerInfo info;
      const bool package = ReadPackageInfo(exe, info);
      QCOMPARE(package, packages.contains(name));
      if (package) {
        QCOMPARE(info.Source, docs + name + ".olv");
        QCOMPARE(ReadAll(exe).left(3000), ReadAll(FViewer));
      } else {
        // A declined overwrite must leave the old content of b.exe untouched; an executable that
        // was never made compares equal to an empty array.
        QCOMPARE(ReadAll(exe), oldB && QByteArray(name) == "b" ? QByteArray("old") : QByteArray());
      }
    }
    // Neither the folder of the documents nor the temporary folder may keep a working file, also
    // after a refusal or a cancelled run.
    QCOMPARE(QDir(docs).entryList({"~zq*"}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(MyTools::TempFolder()).entryList({"~zq*"}, QDir::Files), QStringList());
  }

  void dialogOffersTheLastChoiceAgain() {
    QVERIFY(QDir().mkpath(FDir.filePath("docs/sub")));
    QVERIFY(MakeDocument(FDir.filePath("docs/sub/d.olv"), {"D"}));
    QCOMPARE(TExeConverter::DialogFilter(), QString("Arbora Databases(*.olv)|*.olv|Any file(*.*)|*.*"));
    TExeConverter converter(nullptr);
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
    QStringList seen;
    // Arms the answer for the next dialog only, so it is called once before each menu call. It
    // notes filter, folder, suffix and file mode, in that order, at indexes 0 to 3 of seen.
    auto answer = [&](bool accept) {
      // accept is copied because the timer fires after this call has returned, when its parameter
      // is gone; seen outlives both dialogs and is taken by reference.
      QTimer::singleShot(0, [&, accept] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen << dialog->selectedNameFilter() << QDir(dialog->directory()).absolutePath()
             << dialog->defaultSuffix() << QString::number(dialog->fileMode());
        if (!accept) return dialog->reject();
        dialog->selectNameFilter("Any file(*.*)");
        dialog->setDirectory(FDir.filePath("docs/sub"));
        dialog->selectFile("d.olv");
        QMetaObject::invokeMethod(dialog, "accept");
      });
    };
    answer(true);
    converter.Menu_MakeExecutableClick(FViewer, OLV_ENGINE_PATH);
    QCOMPARE(seen.value(0), QString("Arbora Databases(*.olv)"));
    QCOMPARE(seen.value(2), QString("olv"));
    QCOMPARE(seen.value(3), QString::number(QFileDialog::ExistingFiles));
    QVERIFY(QFile::exists(FDir.filePath("docs/sub/d.exe")));
    // Emptied so that the second dialog's notes start at index 0 again.
    seen.clear();
    answer(false);
    converter.Menu_MakeExecutableClick(FViewer, OLV_ENGINE_PATH);
    QCOMPARE(seen.value(0), QString("Any file(*.*)"));
    QCOMPARE(seen.value(1), FDir.filePath("docs/sub"));
    // Rejecting the second dialog leaves the file accepted in the first one as the last choice.
    QCOMPARE(converter.LastFile(), FDir.filePath("docs/sub/d.olv"));
  }

  void missingPiecesAreReportedBeforeTheDialog_data() {
    QTest::addColumn<bool>("viewerMissing");
    QTest::addColumn<QString>("text");
    QTest::newRow("viewer") << true << "Can't find a valid Arbora Viewer!";
    QTest::newRow("engine") << false << "Can't find a valid VSK engine(vsk.dll)!";
  }
  void missingPiecesAreReportedBeforeTheDialog() {
    QFETCH(bool, viewerMissing);
    QFETCH(QString, text);
    TExeConverter converter(nullptr);
    MyTools::TMsgBoxRecorder boxes;
    const QString missing = FDir.filePath("missing");
    // No timer is armed here: the message has to come without a file dialog, which would wait for
    // an answer.
    converter.Menu_MakeExecutableClick(viewerMissing ? missing : FViewer,
                                       viewerMissing ? OLV_ENGINE_PATH : missing);
    QCOMPARE(boxes.Texts(), QStringList{text});
    QVERIFY(!converter.ConvertFromCommandLine(viewerMissing ? missing : FViewer,
                                              viewerMissing ? OLV_ENGINE_PATH : missing,
                                              FDir.filePath("docs/a.olv")));
    // The command line reports the same text a second time, besides returning false.
    QCOMPARE(boxes.Texts(), (QStringList{text, text}));
    QVERIFY(!QFile::exists(FDir.filePath("docs/a.exe")));
  }

 private:
  QTemporaryDir FDir;
  QString FViewer;
};

QTEST_MAIN(TExeConverterTest)
#include "TExeConverter_qtest.moc"
