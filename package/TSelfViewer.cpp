/*
 * Starts the viewer from a package: reads the information block, checks the pieces, copies the
 * engine and the web module out, and hands back a wrapper made on the engine's path. The copies go
 * to temporary files, or to memory files when the temporary folder forbids running code. A plain
 * program yields nullptr, while a damaged package or a refused question raises std::runtime_error.
 * Each start first clears the descriptors, the module path and the module error left by an earlier
 * one.
 */
#include "TSelfViewer.h"

#include <QFile>
#include <QFileInfo>

#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "Adler32.h"
#include "EMyLocaleException.h"
#include "MsgBox.h"
#include "TExecutableImage.h"
#include "TMyCreateFile.h"
#include "TMyFileStream.h"
#include "TMyOpenReadFile.h"
#include "TPackageWriter.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"

namespace {

// True when the first length bytes of the file at path have the checksum. A piece that cannot
// be read whole is not the piece the package describes.
bool PieceMatches(const QString &path, std::int32_t offset, std::int32_t length,
                  std::uint32_t checksum) {
  try {
    TMyOpenReadFile file(path);
    file.seek(offset, TMyStream::FromBeginning);
    // The sum starts from zero as it does in CopyWithChecksum, which recorded the value; another
    // start would make intact pieces mismatch.
    std::uint32_t sum = 0;
    Adler32::Adler32Stream(file, length, sum);
    return sum == checksum;
  } catch (const EMyLocaleException &) {
    return false;
  }
}

const char *const Damaged =
    "This self-viewing executable is damaged and cannot start without its own engine.";
const char *const Declined =
    "This self-viewing executable cannot start without its own engine, so it ends now.";

// Any answer other than Yes counts as a refusal.
bool GoOnAnyway(const char *question) {
  return MyTools::MsgBox(QLatin1String(question),
                         MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNo) == MyTools::ButtonYes;
}

}  // namespace

// Closing the descriptors ends the /proc/self/fd paths that Extract returned, so this object must
// outlive their use.
TSelfViewer::~TSelfViewer() { CloseMemoryFiles(); }

// Works through pointers so that the members themselves go back to -1, which makes a repeated call
// harmless.
void TSelfViewer::CloseMemoryFiles() {
  for (int *fd : {&FMemoryFile, &FModuleMemoryFile}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// A noexec mount refuses to map a file's code, so a library placed there could not be loaded. When
// the folder is unknown or cannot be queried the answer is false, and AutoHome then settles on
// temporary files.
bool TSelfViewer::TempFolderForbidsCode() {
  const QString folder = MyTools::TempFolder();
  struct statvfs status {};
  if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &status) != 0)
    return false;
  return (status.f_flag & ST_NOEXEC) != 0;
}

// Copies one piece out of the package and returns the path to open it by. memoryFile is set only
// for InMemoryHome; any other value of home takes the temporary file branch, so AutoHome has to be
// resolved before the call.
QString TSelfViewer::Extract(const QString &programPath, const __TSelfViewerSection &piece,
                             TEngineHome home, const char *memoryName, int &memoryFile,
                             const std::function<void(const QString &)> &addRunTempFile) {
  if (home == InMemoryHome) {
    // Kept open for the run: its /proc name is the piece's path, which a conversion copies from.
    memoryFile = ::memfd_create(memoryName, MFD_CLOEXEC);
    if (memoryFile < 0)
      MyTools::RaiseLocaleException("TMyFileStream.OpenFileErr", "Fails to open file!",
                                    "TSelfViewer::Extract()", "", "FileName = memfd:%s", memoryName);
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(memoryFile);
    TMyOpenReadFile package(programPath);
    TMyFileStream memory(path, TMyFileStream::Write);
    package.seek(piece.Offset, TMyStream::FromBeginning);
    // The length bounds the copy, since further pieces and the information block follow in the
    // package.
    memory.CopyFrom(package, piece.Length);
    return path;
  }
  const QString path = TTempFile().GetTempName();
  if (path.isEmpty())
    MyTools::RaiseLocaleException("TMyFileStream.OpenFileErr", "Fails to open file!",
                                  "TSelfViewer::Extract()", "", "FileName = %s",
                                  QFile::encodeName(MyTools::TempFolder()).constData());
  // Registered before the copy starts, so that a partly written file is already known to the
  // caller if ExtractPiece raises.
  if (addRunTempFile) addRunTempFile(path);
  TPackageWriter::ExtractPiece(programPath, piece, path);
  return path;
}

// A missing or altered module does not stop the start: the reason goes to FWebModuleError and
// FWebModulePath stays empty.
void TSelfViewer::ExtractWebModule(const QString &programPath, const __TSelfViewerInfo &info,
                                   bool verifyChecksums, TEngineHome home,
                                   const std::function<void(const QString &)> &addRunTempFile) {
  if (!info.HasWebModule()) {
    FWebModuleError = QStringLiteral("this self-viewing executable carries no web browser module");
    return;
  }
  const QString path = Extract(programPath, info.WebModule, home, "olv_webengine.so",
                               FModuleMemoryFile, addRunTempFile);
  // An altered module is not run; the rest of the document shows as before.
  if (verifyChecksums && !PieceMatches(path, 0, info.WebModule.Length, info.WebModule.Checksum)) {
    FWebModuleError = QStringLiteral("the web browser module of this self-viewing executable was altered");
    return;
  }
  FWebModulePath = path;
}

std::unique_ptr<TVSK_DllWrapper> TSelfViewer::StartAsSelfViewer(
    const QString &programPath, bool verifyChecksums, __TSelfViewerInfo &info,
    const std::function<void(const QString &)> &addRunTempFile, TEngineHome home) {
  // Must come before Extract stores new descriptors, or the old ones would be overwritten while
  // still open.
  CloseMemoryFiles();
  FFromPackage = false;
  FWebModulePath.clear();
  FWebModuleError.clear();
  if (!ReadPackageInfo(programPath, info)) {
    // A program with bytes after its image is a package whose trailer or block is broken:
    // whatever lies beside it is not its engine.
    if (TExecutableImage::CarriesAppendedData(QFile::encodeName(programPath).toStdString()))
      throw std::runtime_error(std::string(Damaged) + " Its information block cannot be read.");
    return nullptr;
  }
  // Comes before any offset or length from the block is used. Here and at the later refusals info
  // is reset, so the caller is not left with the description of a rejected package.
  if (!info.PiecesInside(QFileInfo(programPath).size())) {
    info.Reset();
    throw std::runtime_error(std::string(Damaged) + " Its pieces do not lie inside it.");
  }
  // The viewer is the first piece of a package, so its bytes start at 0: a Length of 1000 checks
  // bytes 0 to 999 of the running file. The question appears only after a mismatch.
  if (verifyChecksums &&
      !PieceMatches(programPath, 0, info.Viewer.Length, info.Viewer.Checksum) &&
      !GoOnAnyway("The viewer executable was altered! This may be caused by some virus or other "
                  "failures. Continue anyway?")) {
    info.Reset();
    throw std::runtime_error(Declined);
  }

  // Resolved once, so that the engine and the web module go to the same kind of place.
  if (home == AutoHome) home = TempFolderForbidsCode() ? InMemoryHome : TempFileHome;
  const QString enginePath =
      Extract(programPath, info.Engine, home, "vsk.so", FMemoryFile, addRunTempFile);
  // Checks the extracted copy, which is what gets loaded, so a bad copy is noticed too. The copy
  // holds the piece alone: one of 300 bytes at Offset 5000 is checked here as bytes 0 to 299.
  if (verifyChecksums &&
      !PieceMatches(enginePath, 0, info.Engine.Length, info.Engine.Checksum) &&
      !GoOnAnyway("The database engine 'vsk.dll' was altered! This may be caused by some virus "
                  "or other failures. Continue anyway?")) {
    info.Reset();
    throw std::runtime_error(Declined);
  }
  ExtractWebModule(programPath, info, verifyChecksums, home, addRunTempFile);
  // Set only once the engine is extracted and accepted, so a start that ended earlier leaves it
  // false.
  FFromPackage = true;
  return std::make_unique<TVSK_DllWrapper>(QFile::encodeName(enginePath).toStdString());
}
