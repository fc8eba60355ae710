/*
 * Exercises temporary file naming, the private folder, the sweep of leftovers and scoped file
 * removal on the real file system. The fixture gives each test a new root through TMPDIR, so the
 * code under test has to look the variable up again after the root changes. Several tests first
 * plant files, links or child processes, then make one call and inspect what is left on disk. The
 * environment and the list of held names belong to the whole process, so tests in one process must
 * run one after another and undo what they set.
 */
#include "TTempFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TAutoRemoveFile.h"
#include "TObjList.h"

namespace {

// Points the system temporary folder at a fresh folder for each test, so the private folder
// and every "~zq" file made here vanish with it.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_root.isValid());
    m_savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_root.path()));
  }
  void TearDown() override {
    // qgetenv gives an empty array for an unset variable, so an empty saved value is put back by
    // unsetting TMPDIR, not by setting it to nothing.
    if (m_savedTmp.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", m_savedTmp);
  }
  // Ends in "/" because GetFolder and TempFolder are compared with it directly. With root
  // "/tmp/t1" and user id 1000 it gives "/tmp/t1/olvview-1000/".
  QString Private() const { return QString("%1/olvview-%2/").arg(m_root.path()).arg(getuid()); }

  // Deletes its folder with all contents when the fixture is destroyed, which is after TearDown
  // has put TMPDIR back.
  QTemporaryDir m_root;
  QByteArray m_savedTmp;
};

TEST_F(TempFolderTest, DefaultsGiveTwoDistinctEmptyFilesInThePrivateFolder) {
  TTempFile temp;
  EXPECT_EQ(temp.GetFolder(), Private());
  EXPECT_EQ(temp.GetPrefix(), "~zq");
  EXPECT_TRUE(temp.GetName().isEmpty());
  const QString first = temp.GetTempName();
  // The first file still exists at this point, so a second call on the same object has to find
  // another name.
  const QString second = temp.GetTempName();
  EXPECT_NE(first, second);
  for (const QString &name : {first, second}) {
    const QFileInfo info(name);
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(info.absolutePath() + "/", Private());
    EXPECT_TRUE(info.fileName().startsWith("~zq"));
    EXPECT_TRUE(info.fileName().endsWith(".TMP"));
    // Deletes the file at the end of this pass, after the checks above have looked at it.
    TAutoRemoveFile remove(name);
  }
  struct stat folder;
  // lstat reports on the entry itself, so a link standing in for the folder would not pass with
  // its target's mode. The mask 0777 drops the file type bits, which st_mode also carries.
  ASSERT_EQ(lstat(QFile::encodeName(Private()).constData(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// One row of constructor arguments with the folder and prefix the object must report afterwards.
struct FolderCase {
  const char *folder;
  const char *prefix;
  bool absolute;
  const char *expectedFolder;  // "@" stands for the private folder without its "/"
  const char *expectedPrefix;
};

class TempFileFolderTest : public TempFolderTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(TempFileFolderTest, ComposesTheFolder) {
  const FolderCase &c = GetParam();
  // The expected texts bring their own "/", so it is cut here: "@/sub/" becomes
  // "/tmp/t1/olvview-1000/sub/" without a doubled slash.
  QString base = Private();
  base.chop(1);
  const TTempFile temp(c.folder, c.prefix, c.absolute);
  EXPECT_EQ(temp.GetFolder(), QString(c.expectedFolder).replace("@", base));
  EXPECT_EQ(temp.GetPrefix(), c.expectedPrefix);
}

// An empty folder means the private one even when marked absolute. A relative folder loses its
// leading slashes but keeps its ending as given, so "//sub" stays without a final "/". A prefix is
// cut to three characters ("abcdef" to "abc"), and a "/" in it becomes "_", since it would
// otherwise name a subfolder.
INSTANTIATE_TEST_SUITE_P(Folders, TempFileFolderTest,
                         testing::Values(FolderCase{"", "", false, "@/", "~zq"},
                                         FolderCase{"", "", true, "@/", "~zq"},
                                         FolderCase{"sub/", "ab", false, "@/sub/", "ab"},
                                         FolderCase{"//sub", "abcdef", false, "@/sub", "abc"},
                                         FolderCase{"/var/x/", "p", true, "/var/x/", "p"},
                                         FolderCase{"", "a/b", false, "@/", "a_b"}));

TEST_F(TempFolderTest, MakesAMissingFolderOneLevelDeep) {
  // The folder is given without a final "/", yet the file must land inside "fresh", not beside it
  // under a name that begins with "fresh".
  TTempFile temp("fresh", "", false);
  const QString name = temp.GetTempName();
  TAutoRemoveFile removeFile(name);
  TAutoRemoveFile removeFolder(Private() + "fresh");
  EXPECT_TRUE(QFileInfo(name).isFile());
  EXPECT_EQ(QFileInfo(name).absolutePath(), Private() + "fresh");
}

TEST_F(TempFolderTest, FolderTwoLevelsMissingIsAnInternalFailure) {
  // Both "a" and "a/b" are missing, one level more than GetTempName makes. Construction succeeds;
  // the failure comes from GetTempName as a thrown int, which a handler for std::exception would
  // not catch.
  TTempFile temp("a/b", "", false);
  EXPECT_THROW(temp.GetTempName(), int);
}

TEST_F(TempFolderTest, FolderThatRefusesFilesGivesAnEmptyName) {
  const QString notAFolder = m_root.filePath("plain");
  // The unnamed QFile closes at the end of the statement and leaves an empty plain file. No file
  // can be created beneath it, and this failure is reported by an empty name, not by an exception.
  QFile(notAFolder).open(QIODevice::WriteOnly);
  TTempFile temp(notAFolder, "", true);
  EXPECT_TRUE(temp.GetTempName().isEmpty());
}

TEST_F(TempFolderTest, ForeignPrivateFolderIsNotUsed) {
  // A symbolic link in place of the private folder must not be followed.
  QTemporaryDir elsewhere;
  QString link = Private();
  // The link must be made at the path without its final "/", because a path ending in "/" asks for
  // a directory.
  link.chop(1);
  ASSERT_EQ(
      symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(link).constData()),
      0);
  const QString folder = MyTools::TempFolder();
  EXPECT_FALSE(folder.isEmpty());
  EXPECT_NE(folder, Private());
  EXPECT_FALSE(QFileInfo(folder).isSymLink());
  // Must arrive at the same substitute folder as the TempFolder call above, so the choice has to
  // be stable within the process.
  TTempFile temp;
  const QString name = temp.GetTempName();
  TAutoRemoveFile remove(name);
  EXPECT_TRUE(name.startsWith(folder));
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(TempFolderTest, OpenPrivateFolderIsClosedAgain) {
  QString folder = Private();
  ASSERT_TRUE(QDir().mkpath(folder));
  // The mode mkpath gives depends on the umask, so it is set outright. Unlike the link in the test
  // before, a real folder of the same user is kept and tightened to 0700.
  chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_EQ(MyTools::TempFolder(), folder);
  struct stat info;
  ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, InstanceFolderIsPrivateAndSweepsEndedViewers) {
  ASSERT_TRUE(QDir().mkpath(Private()));
  // A viewer that was killed left its copies; another one still runs (pid 1 always does).
  const pid_t ended = fork();
  // _exit ends the child without running the destructors and exit handlers it inherited, which
  // would otherwise delete the parent's folders.
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  // Reaping matters: until then the child is a zombie and its pid still counts as existing.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const QString endedFolder = Private() + "run-" + QString::number(ended);
  ASSERT_TRUE(QDir().mkpath(endedFolder));
  // Gives the ended viewer's folder some content, so the sweep has to delete more than an empty
  // folder.
  QFile(endedFolder + "/index.html").open(QIODevice::WriteOnly);
  const QString runningFolder = Private() + "run-1";
  ASSERT_TRUE(QDir().mkpath(runningFolder));

  // One call both makes this process's folder and sweeps those of ended processes.
  const QString own = MyTools::InstanceTempFolder();
  EXPECT_EQ(own, Private() + "run-" + QString::number(getpid()) + "/");
  struct stat info;
  ASSERT_EQ(stat(QFile::encodeName(own).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(QFileInfo::exists(endedFolder)) << ended;
  EXPECT_TRUE(QFileInfo::exists(runningFolder));

  // Removed only once it is empty.
  QFile copy(own + "index.html");
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.close();
  MyTools::RemoveInstanceTempFolder();
  EXPECT_TRUE(QFileInfo::exists(own));
  copy.remove();
  MyTools::RemoveInstanceTempFolder();
  EXPECT_FALSE(QFileInfo::exists(own));
}

// A pid that no process has: a child that has been reaped.
pid_t EndedPid() {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  return ended;
}

// Plants leftovers in the disk folder and the memory folder, some with a living owner and some
// without, then runs a single sweep over both and checks what survived.
TEST_F(TempFolderTest, LeftoversGoOnlyWhenTheirViewerHasEnded) {
  QTemporaryDir runtime("/dev/shm/olv-runtime-XXXXXX");
  ASSERT_TRUE(runtime.isValid());
  ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QString memory = MyTools::MemoryTempFolder();
  ASSERT_EQ(memory, runtime.path() + "/olvview/");
  ASSERT_TRUE(QDir().mkpath(Private()));
  const QString ended = "run-" + QString::number(EndedPid());
  for (const QString &folder : {Private(), memory}) {
    ASSERT_TRUE(QDir().mkpath(folder + ended));
    QFile(folder + ended + "/index.html").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir().mkpath(folder + "run-1"));  // pid 1 always runs
  }
  // A name nobody holds (its viewer was killed), one this process holds, and one another
  // running viewer holds.
  const QString unheld = Private() + "~zqDEAD.TMP";
  QFile(unheld).open(QIODevice::WriteOnly);
  TTempFile temp;
  const QString own = temp.GetTempName();
  // The child sends its file name through pipeOut and then waits on pipeIn, which keeps it alive
  // and holding the name during the sweep.
  int pipeIn[2], pipeOut[2];
  ASSERT_EQ(pipe(pipeIn), 0);
  ASSERT_EQ(pipe(pipeOut), 0);
  const pid_t other = fork();
  if (other == 0) {
    // The child must drop its own copy of the write end, or its read on pipeIn would not see the
    // end of the stream when the parent closes.
    close(pipeIn[1]);
    close(pipeOut[0]);
    TTempFile theirs;
    const QByteArray name = QFile::encodeName(theirs.GetTempName());
    (void)!write(pipeOut[1], name.constData(), size_t(name.size()));
    close(pipeOut[1]);
    char wait;
    (void)!read(pipeIn[0], &wait, 1);  // until the parent closes its end
    _exit(0);
  }
  // With the parent's copy closed, the read below returns 0 if the child dies before writing,
  // instead of blocking.
  close(pipeOut[1]);
  close(pipeIn[0]);
  char name[4096] = {};
  // One byte is held back from the zeroed buffer, so the name stays terminated for decodeName. The
  // child writes after creating its file, so the file exists once this returns.
  ASSERT_GT(read(pipeOut[0], name, sizeof name - 1), 0);
  const QString theirs = QFile::decodeName(name);
  // Another user's entry of the right name is never touched.
  const QString foreign = Private() + "~zqF0E1.TMP";
  // Giving a file to another owner needs root, so this part is left out for ordinary users.
  if (getuid() == 0) {
    QFile(foreign).open(QIODevice::WriteOnly);
    ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
  }

  MyTools::RemoveLeftovers();

  // Closing this end releases the child from its read. It has to come after the sweep, which needs
  // the child alive, and before waitpid, which would otherwise wait forever.
  close(pipeIn[1]);
  close(pipeOut[0]);
  waitpid(other, nullptr, 0);
  for (const QString &folder : {Private(), memory}) {
    EXPECT_FALSE(QFileInfo::exists(folder + ended)) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "run-1")) << folder.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(unheld));
  EXPECT_TRUE(QFileInfo::exists(own));
  EXPECT_TRUE(QFileInfo::exists(theirs));
  if (getuid() == 0) {
    EXPECT_TRUE(QFileInfo::exists(foreign));
  }
  TAutoRemoveFile removeOwn(own);
  // The child left through _exit, which runs no destructors, so the parent deletes its file.
  QFile::remove(theirs);
  qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(TempFolderTest, AutoRemoveFile) {
  const QString readOnly = m_root.filePath("readonly");
  QFile(readOnly).open(QIODevice::WriteOnly);
  // On POSIX systems deleting depends on the rights to the folder, not to the file, so mode 0444
  // must not prevent it.
  chmod(QFile::encodeName(readOnly).constData(), 0444);
  { TAutoRemoveFile remove(readOnly, true); }
  EXPECT_FALSE(QFileInfo::exists(readOnly));
  { TAutoRemoveFile remove(m_root.filePath("missing"), true); }  // nothing to do, no fault

  // A link is removed without touching its target.
  const QString target = m_root.filePath("target");
  const QString link = m_root.filePath("link");
  QFile(target).open(QIODevice::WriteOnly);
  chmod(QFile::encodeName(target).constData(), 0444);
  symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData());
  { TAutoRemoveFile remove(link, true); }
  // isSymLink looks at the link itself, while exists follows a link to its target.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo(target).exists());
}

TEST_F(TempFolderTest, OwningListDeletesTheFilesWhenEmptied) {
  TObjList<TAutoRemoveFile *> files(true, 16);
  TTempFile temp;
  QStringList names;
  for (int i = 0; i < 3; ++i) {
    names << temp.GetTempName();
    files.Add(new TAutoRemoveFile(names.last()));
  }
  // Extract hands the object back undeleted and takes it out of the list's ownership, so Clear
  // deletes the objects for names 0 and 2, and the file of name 1 lasts until kept is deleted.
  TAutoRemoveFile *kept = files.Extract(1);
  files.Clear();
  EXPECT_FALSE(QFileInfo::exists(names[0]));
  EXPECT_TRUE(QFileInfo::exists(names[1]));
  EXPECT_FALSE(QFileInfo::exists(names[2]));
  delete kept;
  EXPECT_FALSE(QFileInfo::exists(names[1]));
}

}  // namespace

// A program ending on a signal removes the names it still holds, and only those: a name let go
// (its file removed by its owner, or handed on) is not touched.
TEST_F(TempFolderTest, HeldNamesAreRemovedOnASignal) {
  TTempFile first, second;
  const QString held = first.GetTempName();
  const QString released = second.GetTempName();
  // Releasing forgets the name and leaves the file on disk.
  MyTools::ReleaseTempName(released);
  // Called as a plain function in place of raising a signal, so the test process lives on to check
  // the result.
  MyTools::RemoveHeldTempNamesOnSignal();
  EXPECT_FALSE(QFile::exists(held));
  EXPECT_TRUE(QFile::exists(released));
  QFile::remove(released);
  // The file is already gone; this takes its name off the held list too.
  MyTools::ReleaseTempName(held);
}
