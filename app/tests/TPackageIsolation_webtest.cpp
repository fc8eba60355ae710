// Self-viewing executables as a user meets them: copied alone anywhere, started with nothing of
// the build around them, and attacked with libraries planted beside them; and the installed
// viewer. The packages are made by olvtool from the guide; their viewer piece is the probe
// viewer (the real start-up and main window, reporting what it shows), or the real olvview
// where only the outside can be watched.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "support/ViewerProcess.h"
#include "__TSelfViewerInfo.h"

namespace {

// The packages are all made from this document, so the item names checked below must exist in it.
const QString Guide = QStringLiteral(OLV_BIN_DIR "/guide.olv");
const QString BuildDir = QStringLiteral(OLV_BUILD_DIR);
// A part of the message expected in the last box of a failed start; it is matched with contains,
// so the text around it may change.
const char *const CannotStart = "cannot start without its own engine";
// The names the planted library takes beside a package.
const QStringList PlantedNames{"vsk.so", "olv_webengine.so", "libolvplanted.so"};

// What remains of a finished viewer: its exit code and the non-empty lines of its standard output.
// An exit code of -1 stands for a crash or a kill after the time limit, so it can't be mistaken
// for the 0 or 1 that the tests expect.
struct TRun {
  int exitCode = -1;
  QStringList lines;
  bool Has(const QString &line) const { return lines.contains(line); }
  // The prefix is escaped and tied to the start of the line, so it is matched literally. The blank
  // in "box " keeps longer words with the same beginning out.
  QStringList Starting(const QString &prefix) const {
    return lines.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
  }
};

// A throwaway home for viewers. The folder and everything in it go when the object is destroyed,
// so it must outlive the processes started in it.
class TWorkspace {
 public:
  // Placed directly under /tmp rather than wherever TMPDIR points, which could be inside the
  // build; the X's are replaced by random characters.
  TWorkspace() : FDir(QStringLiteral("/tmp/olvpkg-XXXXXX")) {
    for (const char *folder : {"config", "runtime", "tmp"}) QDir().mkpath(Path(folder));
    // The XDG rules want the runtime folder open to its owner alone, and programs may refuse it
    // otherwise.
    QFile::setPermissions(Path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
  }
  QString Path(const QString &name) const { return FDir.filePath(name); }

  // Nothing of the build on any path: a user's environment with a home of its own.
  QProcessEnvironment Environment() const {
    // Starts out empty instead of copying this process's environment, so variables such as
    // LD_LIBRARY_PATH or QT_PLUGIN_PATH can't lead a viewer back to the build.
    QProcessEnvironment env;
    env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.insert("HOME", FDir.path());
    // This and the next two let pages load on a machine without a display, a GPU or the kernel
    // features that Chromium's sandbox needs.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    env.insert("XDG_CONFIG_HOME", Path("config"));
    env.insert("XDG_RUNTIME_DIR", Path("runtime"));
    env.insert("TMPDIR", Path("tmp"));
    return env;
  }

  // Every file the viewers left in the home's temporary folders.
  QStringList Leftovers() const {
    QStringList left;
    for (const char *folder : {"runtime", "tmp"}) {
      QDirIterator it(Path(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) left << it.next();
    }
    // Keeps paths whose last part begins with ~zq, as in tmp/~zq12, so files that other libraries
    // put in these folders don't count.
    return left.filter(QRegularExpression("/~zq[^/]*$"));
  }

 private:
  QTemporaryDir FDir;
};

// Returns the path of the package, or an empty string when the tool fails or takes over five
// minutes; its error output then goes to the test log.
QString MakePackage(const QString &viewer, const QString &out) {
  QProcess tool;
  tool.start(QStringLiteral(OLV_BIN_DIR "/olvtool"), {"toexe", Guide, out, "--viewer", viewer});
  if (!tool.waitForFinished(300000) || tool.exitCode() != 0) {
    qWarning() << tool.readAllStandardError();
    return QString();
  }
  return out;
}

// Runs a program to its end and collects what it printed. Error output is forwarded to the test
// log, which keeps it out of the lines that the tests compare.
TRun Start(const TWorkspace &work, const QString &program, const QString &folder,
           const QStringList &arguments = {}, const QMap<QString, QString> &extra = {}) {
  QProcess run;
  QProcessEnvironment env = work.Environment();
  // Insert replaces an existing value, so a test's extra variables win over those of the
  // workspace.
  for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
  run.setProcessEnvironment(env);
  run.setWorkingDirectory(folder);
  run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  run.start(program, arguments);
  TRun result;
  // The second wait collects the killed process, so its exit status is known below.
  if (!run.waitForFinished(300000)) {
    run.kill();
    run.waitForFinished();
  }
  // After a crash or kill the exit code has no meaning, hence the -1.
  result.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
  result.lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return result;
}

// The planted library as vsk.so and olv_webengine.so, as an image plugin in imageformats/, and
// in a plugin folder that a planted qt.conf names.
void Plant(const QString &folder) {
  const QString planted = QStringLiteral(OLV_PLANTED_PATH);
  // Creates the folder itself too. QFile::copy doesn't overwrite, so a folder can be planted only
  // once.
  QDir().mkpath(folder + "/imageformats");
  QDir().mkpath(folder + "/planted/imageformats");
  for (const QString &target : {folder + "/vsk.so", folder + "/olv_webengine.so",
                                folder + "/imageformats/libolvplanted.so",
                                folder + "/planted/imageformats/libolvplanted.so"})
    QVERIFY(QFile::copy(planted, target));
  QFile conf(folder + "/qt.conf");
  QVERIFY(conf.open(QIODevice::WriteOnly));
  // Plugins is relative to Prefix: for /x Qt would search /x/planted, and image plugins in
  // /x/planted/imageformats.
  conf.write(("[Paths]\nPrefix=" + folder + "\nPlugins=planted\n").toUtf8());
}

// The markers planted libraries write when anything loads them.
QStringList Markers(const QString &folder) {
  QStringList found;
  QDirIterator it(folder, {"*.ran"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  return found;
}

// Lines of a process's memory map that name a planted library.
QStringList PlantedMappings(const QStringList &maps) {
  // The slash before the name demands a whole file name, so a package's own engine mapped as
  // memfd:vsk.so is not taken for the planted vsk.so.
  QStringList found;
  for (const QString &line : maps)
    for (const QString &name : PlantedNames)
      if (line.endsWith("/" + name)) found << line;
  return found;
}

// Changes the file in place, so pass a copy. The text is the one used in the test rows; an unknown
// one leaves the package as it was.
void DamagePackage(const QString &path, const QString &how) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  __TSelfViewerInfo info;
  // Read before any change, since the positions of the pieces come from the very trailer that may
  // be broken next.
  QVERIFY(ReadPackageInfo(path, info));
  if (how == "broken trailer") {
    // The last four bytes hold Magic, the final value of the trailer as it is written further
    // down.
    QVERIFY(file.seek(file.size() - 4));
    file.write(QByteArray(4, '\0'));
  } else if (how == "viewer altered") {
    // The viewer's last byte: its section headers, which running it never reads.
    QVERIFY(file.seek(info.Viewer.Length - 1));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    // Reading the byte moved the position past it, so it has to be set back. The exclusive or with
    // a nonzero value is sure to change the byte: 0x00 becomes 0x5a.
    QVERIFY(file.seek(info.Viewer.Length - 1));
    QVERIFY(file.putChar(char(byte ^ 0x5a)));
  } else if (how == "negative engine length") {
    info.Engine.Length = -1;
    info.Engine.Checksum = 0;
    // Cuts off the old block and trailer. The new block may differ in length, so the trailer is
    // built again with its new size, and the package stays well-formed apart from the negative
    // length.
    QVERIFY(file.resize(info.InfoBlock.Offset));
    QVERIFY(file.seek(info.InfoBlock.Offset));
    const QByteArray block = InfoBlockText(info).toUtf8();
    file.write(block);
    // The trailer is five 32-bit values, 20 bytes in all, with Magic last.
    for (const qint32 value : {info.InfoBlock.Offset, qint32(block.size()), qint32(0),
                               __TSelfViewerInfo::FormatVersion, __TSelfViewerInfo::Magic}) {
      // The file's byte order is fixed, whatever the machine uses.
      const qint32 little = qToLittleEndian(value);
      file.write(reinterpret_cast<const char *>(&little), sizeof little);
    }
  }
}

}  // namespace

// Builds the two packages once and gives each test a copy in a workspace of its own, so damage,
// permissions and leftovers stay with that test.
class TPackageIsolationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    FProbePackage = MakePackage(OLV_PROBE_PATH, FMade.Path("probe.exe"));
    FViewerPackage = MakePackage(OLV_VIEWER_PATH, FMade.Path("guide.exe"));
    QVERIFY(!FProbePackage.isEmpty() && !FViewerPackage.isEmpty());
    // A package inside the build tree could find libraries there and pass for the wrong reason.
    QVERIFY(!FMade.Path("").contains("build"));
  }

  // Web items are separated by a bar. Only the first row names some; the others check the document
  // and its icons without loading a page.
  void packageOpensItsOwnDocumentWhereverItLies_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("webItems");
    QTest::newRow("copied alone, web page and album") << "alone" << false << false << "webpage|album";
    QTest::newRow("read-only folder") << "read only" << true << false << "";
    QTest::newRow("spaces and non-ASCII letters") << QString::fromUtf8("Mappe med rom æøå é") << false
                                                  << false << "";
    QTest::newRow("through a symbolic link") << "linked" << false << true << "";
  }
  void packageOpensItsOwnDocumentWhereverItLies() {
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    QFETCH(bool, throughLink);
    QFETCH(QString, webItems);
    TWorkspace work;
    const QString place = work.Path(folder);
    QVERIFY(QDir().mkpath(place));
    const QString package = place + "/guide.exe";
    QVERIFY(QFile::copy(FProbePackage, package));
    // The program started may be the link, while the document reported below must be the real
    // file's path, so the link has to be resolved.
    QString started = package;
    if (throughLink) {
      QVERIFY(QDir().mkpath(work.Path("links")));
      started = work.Path("links/my guide.exe");
      QVERIFY(QFile::link(package, started));
    }
    // Has to follow the copy, which needs write access to the folder.
    if (readOnly) QVERIFY(QFile::setPermissions(place, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The working folder is not the package's own, so the package can't find its document by way
    // of the current folder.
    const TRun run = Start(work, started, work.Path("tmp"), {}, {{"OLV_PROBE_WEB", webItems}});
    // Given back before the checks, because a failed one returns at once and the workspace could
    // then not delete the folder's content.
    QFile::setPermissions(place, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.Has("document " + package), qPrintable(run.lines.join('|')));
    QCOMPARE(run.Starting("box "), QStringList());
    // The standard icon on an item without its own, the lock on the protected item.
    QVERIFY(run.Has("icon Self-viewing executables\troot0"));
    QVERIFY(run.Has("icon A protected item\tpwdprotected0"));
    for (const QString &item : webItems.split('|', Qt::SkipEmptyParts))
      QVERIFY2(run.Has("web " + item + "\tloaded"), qPrintable(run.lines.join('|')));
    // Nothing written beside the package, nothing left in the temporary folders.
    QCOMPARE(QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"guide.exe"});
    QCOMPARE(work.Leftovers(), QStringList());
  }

  // The altered viewer gives two boxes: a question, answered with no, and then the refusal to
  // start. The other damaged packages show the refusal alone.
  void nothingBesideThePackageIsLoaded_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("boxes");
    QTest::newRow("intact, web page shown") << "" << "yes" << 0 << 0;
    QTest::newRow("broken trailer") << "broken trailer" << "yes" << 1 << 1;
    QTest::newRow("No to the altered viewer") << "viewer altered" << "no" << 1 << 2;
    QTest::newRow("negative engine length, checksum 0") << "negative engine length" << "yes" << 1 << 1;
  }
  void nothingBesideThePackageIsLoaded() {
    QFETCH(QString, damage);
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(int, boxes);
    TWorkspace work;
    // Libraries could be picked up from the program's folder or from the current one, so each gets
    // its own planted set.
    const QString place = work.Path("Downloads"), current = work.Path("current");
    Plant(place);
    Plant(current);
    const QString package = place + "/guide.exe";
    QVERIFY(QFile::copy(FProbePackage, package));
    if (!damage.isEmpty()) DamagePackage(package, damage);

    // A page is asked for only where the start should succeed.
    const TRun run = Start(work, package, current, {},
                           {{"OLV_PROBE_WEB", exitCode == 0 ? "webpage" : ""},
                            {"OLV_PROBE_ANSWER", answer},
                            {"OLV_PROBE_WATCH", work.Path("")}});
    QCOMPARE(run.exitCode, exitCode);
    const QStringList shown = run.Starting("box ");
    // Comes before the call of last below, which needs a list that isn't empty; the rows with a
    // nonzero exit code expect at least one box.
    QCOMPARE(shown.size(), boxes);
    if (exitCode == 0)
      QVERIFY2(run.Has("web webpage\tloaded"), qPrintable(run.lines.join('|')));
    else
      QVERIFY2(shown.last().contains(CannotStart), qPrintable(shown.join('|')));
    // The mappings show what is loaded when the viewer reports. The markers also catch a library
    // that was loaded and let go again before that.
    QCOMPARE(PlantedMappings(run.Starting("maps ")), QStringList());
    QCOMPARE(Markers(place) + Markers(current), QStringList());
    QCOMPARE(work.Leftovers(), QStringList());
  }

  // The real viewer prints no report, so it is watched from outside: asked for its open document
  // and looked at through its memory map.
  void realViewerPackageLoadsNothingBesideIt() {
    TWorkspace work;
    const QString place = work.Path("Downloads");
    Plant(place);
    const QString package = place + "/guide.exe";
    QVERIFY(QFile::copy(FViewerPackage, package));
    // Changes this test process, because OpenPathOf runs here and has to look in the same runtime
    // folder as the viewer.
    qputenv("XDG_RUNTIME_DIR", work.Path("runtime").toUtf8());  // where it can be asked
    QProcess run;
    run.setProcessEnvironment(work.Environment());
    run.setWorkingDirectory(place);
    run.start(package);
    QVERIFY(run.waitForStarted());
    // Polled for up to a minute, as the viewer needs time to start. Once the path matches, the
    // document is open and the map is worth reading.
    QTRY_COMPARE_WITH_TIMEOUT(OpenPathOf(run.processId()), package, 60000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QStringList mapped = QString::fromUtf8(maps.readAll()).split('\n');
    QCOMPARE(PlantedMappings(mapped), QStringList());
    // Its engine is its own, taken out of it into the private temporary folder.
    QVERIFY(!mapped.filter("/~zq").isEmpty() || !mapped.filter("memfd:vsk.so").isEmpty());
    // Asks the viewer to quit instead of killing it, so it can remove its temporary files before
    // they are looked for.
    run.terminate();
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(Markers(place), QStringList());
    QCOMPARE(work.Leftovers(), QStringList());
  }

  void installedViewerShowsStandardIconsAndLock() {
    TWorkspace work;
    const QString prefix = work.Path("prefix");
    QProcess install;
    // The install script gets the full environment of the test, unlike the viewers, which run in
    // the bare one of the workspace.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OLV_BUILD_DIR", BuildDir);
    env.insert("OLV_INSTALL_NO_BUILD", "1");
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start("bash", {QStringLiteral(OLV_SOURCE_DIR "/scripts/install"), prefix});
    QVERIFY(install.waitForFinished(300000));
    QCOMPARE(install.exitCode(), 0);
    const QString programs = prefix + "/lib/arbora-viewer";
    QVERIFY(QFileInfo(programs + "/treenodes/scheme0/treeicons.txt").isFile());
    const QString document = prefix + "/share/doc/arbora-viewer/guide.olv";

    // The probe viewer installed beside the real one and started through a link in bin/, as
    // the desktop starts olvview.
    QVERIFY(QFile::copy(OLV_PROBE_PATH, programs + "/olvview-probe"));
    // The target is relative to the folder of the link, so from bin/ it leads to lib/ under the
    // same prefix.
    QVERIFY(QFile::link("../lib/arbora-viewer/olvview-probe", prefix + "/bin/olvview-probe"));
    const TRun probe = Start(work, prefix + "/bin/olvview-probe", work.Path("tmp"), {document});
    QCOMPARE(probe.exitCode, 0);
    // Although started from bin/, the probe must take the engine that lies beside the real
    // program.
    QVERIFY2(probe.Has("engine " + programs + "/vsk.so"), qPrintable(probe.lines.join('|')));
    QVERIFY(probe.Has("icon Self-viewing executables\troot0"));
    QVERIFY(probe.Has("icon A protected item\tpwdprotected0"));

    // The installed olvview itself opens the document with the engine of its installation.
    qputenv("XDG_RUNTIME_DIR", work.Path("runtime").toUtf8());
    QProcess viewer;
    viewer.setProcessEnvironment(work.Environment());
    viewer.setWorkingDirectory(work.Path("tmp"));
    viewer.start(prefix + "/bin/olvview", {document});
    QVERIFY(viewer.waitForStarted());
    // The map is read only after the document is open, since the engine may not be mapped earlier.
    QTRY_COMPARE_WITH_TIMEOUT(OpenPathOf(viewer.processId()), document, 60000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(viewer.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(maps.readAll().contains((programs + "/vsk.so").toUtf8()));
    viewer.terminate();
    QVERIFY(viewer.waitForFinished(30000));
  }

 private:
  // Holds both packages for as long as the test object lives.
  TWorkspace FMade;
  QString FProbePackage, FViewerPackage;
};

QTEST_MAIN(TPackageIsolationTest)
#include "TPackageIsolation_webtest.moc"
