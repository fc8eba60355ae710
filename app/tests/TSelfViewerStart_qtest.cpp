/*
 * Checks how the viewer starts from a self-viewing package, one executable that carries the
 * viewer, its engine, a web module and a document. initTestCase moves the temporary folder into
 * the test's own folder, packs the guide with olvtool and reads the package's details into FInfo,
 * which later tests compare against. Some tests run a package as a process, others make a
 * TMainForm in this process and tell it which program it is. Both kinds watch the files named ~zq
 * that a start extracts into the temporary folder, and none may be left when the next test begins.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include "support/ViewerProcess.h"
#include "MsgBox.h"
#include "TInstanceChannel.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TRegEx.h"
#include "TSelfViewer.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"
#include "__TSelfViewerInfo.h"
#include "__TViewerOptions.h"

namespace {

const QString Guide = QStringLiteral(OLV_BIN_DIR "/guide.olv");
const QString Viewer = QStringLiteral(OLV_VIEWER_PATH);
const char *const ViewerQuestion =
    "The viewer executable was altered! This may be caused by some virus or other failures. "
    "Continue anyway?";

// Runs olvtool toexe; the package's path, or an empty text on failure.
QString ToExe(const QString &document, const QString &out, const QString &viewer = QString()) {
  QStringList arguments{"toexe", document, out};
  // Without a viewer given, the choice of the viewer piece is left to olvtool.
  if (!viewer.isEmpty()) arguments << "--viewer" << viewer;
  QProcess tool;
  tool.start(QStringLiteral(OLV_BIN_DIR "/olvtool"), arguments);
  // The exit code is looked at only once the tool has ended; running longer than two minutes
  // counts as failure too.
  if (!tool.waitForFinished(120000) || tool.exitCode() != 0) {
    qWarning() << tool.readAllStandardError();
    return QString();
  }
  return out;
}

// programPath stands for the path of the running executable, so this one process can start as a
// package or as the plain viewer.
std::unique_ptr<TMainForm> NewForm(const QString &programPath, const QStringList &parameters = {}) {
  TMainForm::TSetup setup;
  setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
  setup.programPath = programPath;
  setup.parameters = parameters;
  setup.listen = false;
  return std::make_unique<TMainForm>(setup);
}

// Gives bare names, so a caller that wants to reach a file puts TempFolder() in front.
QStringList TempFiles() {
  return QDir(MyTools::TempFolder()).entryList({"~zq*"}, QDir::Files | QDir::Hidden);
}

QStringList TopLevelTitles(const TMainForm &form) {
  QStringList titles;
  for (int i = 0; i < form.MyTreeView1->topLevelItemCount(); ++i)
    titles << form.MyTreeView1->topLevelItem(i)->text(0);
  return titles;
}

void ChangeByte(const QString &path, qint64 offset) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.seek(offset));
  char byte = 0;
  QVERIFY(file.getChar(&byte));
  // Reading the byte moved the position on by one, so it is set back before writing. The XOR with
  // a nonzero value makes sure that the byte differs afterwards.
  QVERIFY(file.seek(offset));
  QVERIFY(file.putChar(char(byte ^ 0x5a)));
}

}  // namespace

class TSelfViewerStartTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // This comes before the first process is started, because olvtool and the packages inherit the
    // variable. The check two lines down makes sure that this process uses the new folder as well.
    qputenv("TMPDIR", FDir.filePath("tmp").toUtf8());
    QVERIFY(QDir().mkpath(FDir.filePath("tmp")));
    QVERIFY(MyTools::TempFolder().startsWith(FDir.path()));
    FPackage = ToExe(Guide, FDir.filePath("guide.exe"));
    QVERIFY(!FPackage.isEmpty());
    QVERIFY(ReadPackageInfo(FPackage, FInfo));
  }

  void init() {
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    // A failure here keeps the test function from running, so files left by one test are not
    // counted in another.
    QCOMPARE(TempFiles(), QStringList());
  }

  void packageProcessShowsItsOutlineAndRemovesItsEngine() {
    // The probe takes the place of the viewer piece. It prints what it shows and then closes its
    // window, so the run ends by itself and its cleaning up can be checked.
    const QString package = ToExe(Guide, FDir.filePath("probe.exe"), OLV_PROBE_PATH);
    QVERIFY(!package.isEmpty());
    QProcess run;
    run.setProgram(package);
    // Keeps messages on standard error out of the lines that are compared.
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.start();
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n');
    QVERIFY2(lines.contains("document " + package), qPrintable(lines.join('|')));
    QVERIFY(lines.contains("item Welcome to Arbora Viewer"));
    QVERIFY(lines.contains("item Photo album"));
    // The seven characters cut off are the word "engine" and its blank. Without such a line the
    // text is empty and the next check fails.
    const QString engine = lines.filter(QRegularExpression("^engine ")).value(0).mid(7);
    QVERIFY2(engine.startsWith(MyTools::TempFolder() + "~zq"), qPrintable(engine));
    QVERIFY(!QFile::exists(engine));
    QCOMPARE(TempFiles(), QStringList());
  }

  void viewerPackageProcessOpensItsOwnDocument() {
    // The real olvview as the package's viewer piece, started directly.
    QProcess run;
    run.setProgram(FPackage);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start();
    QVERIFY(run.waitForStarted());
    // Waits until the process itself reports the package as its open document, so the start is far
    // enough along for the extracted files to be counted.
    QTRY_COMPARE_WITH_TIMEOUT(OpenPathOf(run.processId()), FPackage, 30000);
    QCOMPARE(TempFiles().size(), 2);  // the extracted engine and web module, while it runs
    run.terminate();
    QVERIFY(run.waitForFinished(10000));
    // Removes whatever the ended process may have left, since init of the next test demands an
    // empty list.
    for (const QString &name : TempFiles()) QFile::remove(MyTools::TempFolder() + name);
  }

  void ownPackageOpensItsDocumentAtStartUp() {
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm(FPackage);
    QTRY_COMPARE(form->DocumentPath(), FPackage);
    QCOMPARE(boxes.Count(), 0);
    QVERIFY(form->PackageInfo().IsPackage());
    QCOMPARE(form->PackageInfo().Document.Offset, FInfo.Document.Offset);
    QVERIFY(TopLevelTitles(*form).contains("Welcome to Arbora Viewer"));
    const QString engine = QString::fromStdString(form->Engine()->Path());
    QVERIFY(engine.startsWith(MyTools::TempFolder()));
    QCOMPARE(TempFiles().size(), 2);  // the engine and the web module
    // The extracted files last as long as the form, so it is destroyed before the folder is
    // checked.
    form.reset();
    QCOMPARE(TempFiles(), QStringList());
  }

  void alteredViewer_data() {
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("fromPackage");
    QTest::newRow("No ends the start") << true << int(MyTools::ButtonNo)
                                       << QStringList{ViewerQuestion} << false;
    QTest::newRow("Yes starts from the package") << true << int(MyTools::ButtonYes)
                                                 << QStringList{ViewerQuestion} << true;
    // The answer No would end the start, so a question asked by mistake fails this row in more
    // than one way.
    QTest::newRow("ExeCheckSum off never asks") << false << int(MyTools::ButtonNo) << QStringList{}
                                                << true;
  }
  void alteredViewer() {
    QFETCH(bool, check);
    QFETCH(int, answer);
    QFETCH(QStringList, questions);
    QFETCH(bool, fromPackage);
    const QString package = FDir.filePath("altered.exe");
    // QFile::copy does not overwrite, and the rows share one file name.
    QFile::remove(package);
    QVERIFY(QFile::copy(FPackage, package));
    // Half the viewer's length is counted from the start of the file, so this relies on the viewer
    // piece standing first in the package.
    ChangeByte(package, FInfo.Viewer.Length / 2);
    // Nothing is written when check is true: init has emptied the configuration, so those rows
    // also show that the check is on by default. The value must be stored before the form is made.
    if (!check) TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool("ExeCheckSum", false);
    MyTools::TMsgBoxRecorder boxes(answer);
    // Declined, a package does not fall back to an engine beside it: its start ends.
    std::unique_ptr<TMainForm> form;
    try {
      form = NewForm(package);
    } catch (const std::runtime_error &e) {
      // Only the row that declines may end in this exception.
      QVERIFY(!fromPackage);
      QVERIFY(QString::fromUtf8(e.what()).contains("cannot start without its own engine"));
      QCOMPARE(boxes.Texts(), questions);
      QCOMPARE(TempFiles(), QStringList());
      return;
    }
    QVERIFY(fromPackage);
    // Leaves time for queued work, so that the document is open and a late message box would be
    // recorded.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.Texts(), questions);
    for (const MyTools::MsgBoxRequest &box : boxes.Boxes())
      QCOMPARE(box.flags, unsigned(MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNo));
    QCOMPARE(form->PackageInfo().IsPackage(), fromPackage);
    QCOMPARE(form->DocumentPath(), fromPackage ? package : QString());
    const QString engine = QString::fromStdString(form->Engine()->Path());
    if (fromPackage)
      QVERIFY(engine.startsWith(MyTools::TempFolder()));
    else
      QCOMPARE(QFileInfo(engine).canonicalFilePath(),
               QFileInfo(OLV_BIN_DIR "/vsk.so").canonicalFilePath());
    form.reset();
    QCOMPARE(TempFiles(), QStringList());
  }

  void toExeEndsWithoutMessageAndPackageLiesBesideTheDocument_data() {
    QTest::addColumn<bool>("fromPackage");
    QTest::newRow("plain viewer") << false;
    QTest::newRow("viewer that is a package") << true;
  }
  void toExeEndsWithoutMessageAndPackageLiesBesideTheDocument() {
    QFETCH(bool, fromPackage);
    const QString document = FDir.filePath("converted.olv");
    QFile::remove(document);
    QVERIFY(QFile::copy(Guide, document));
    const QString out = FDir.filePath("converted.exe");
    // A package left by the previous row would otherwise be taken for the result of this one.
    QFile::remove(out);
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm(fromPackage ? FPackage : Viewer, {"/toexe", document});
    form->show();
    // With /toexe the form converts the document and closes by itself, so its disappearing marks
    // the end of the work. converted.olv becomes converted.exe in the same folder.
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(boxes.Texts(), QStringList());
    __TSelfViewerInfo info;
    QVERIFY(ReadPackageInfo(out, info));
    QVERIFY(QFileInfo(out).isExecutable());
    // Never a package inside a package: the viewer piece is the bare viewer, stripped as the
    // tool strips it, and the web module goes along.
    QCOMPARE(info.Viewer.Length, FInfo.Viewer.Length);
    QCOMPARE(info.Viewer.Checksum, FInfo.Viewer.Checksum);
    QVERIFY(info.Viewer.Length < QFileInfo(Viewer).size());
    QCOMPARE(info.WebModule.Checksum, FInfo.WebModule.Checksum);
    QVERIFY(info.HasWebModule());
    QCOMPARE(info.Source, document);
    // The document goes into the package at its full size.
    QCOMPARE(qint64(info.Document.Length), QFileInfo(document).size());
    form.reset();
    QCOMPARE(TempFiles(), QStringList());
  }

 private:
  QTemporaryDir FDir;
  QString FPackage;
  __TSelfViewerInfo FInfo;
};

QTEST_MAIN(TSelfViewerStartTest)
#include "TSelfViewerStart_qtest.moc"
