#include "TSelfViewer.h"

#include <QFile>

#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Adler32.h"
#include "EMyLocaleException.h"
#include "MsgBox.h"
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
    std::uint32_t sum = 0;
    Adler32::Adler32Stream(file, length, sum);
    return sum == checksum;
  } catch (const EMyLocaleException &) {
    return false;
  }
}

bool GoOnAnyway(const char *question) {
  return MyTools::MsgBox(QLatin1String(question),
                         MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNo) == MyTools::ButtonYes;
}

}  // namespace

TSelfViewer::~TSelfViewer() { CloseMemoryFile(); }

void TSelfViewer::CloseMemoryFile() {
  if (FMemoryFile >= 0) ::close(FMemoryFile);
  FMemoryFile = -1;
}

bool TSelfViewer::TempFolderForbidsCode() {
  const QString folder = MyTools::TempFolder();
  struct statvfs status {};
  if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &status) != 0)
    return false;
  return (status.f_flag & ST_NOEXEC) != 0;
}

QString TSelfViewer::ExtractToMemory(const QString &programPath,
                                     const __TSelfViewerSection &engine) {
  CloseMemoryFile();
  // Kept open for the run: its /proc name is the engine path, which a conversion copies from.
  FMemoryFile = ::memfd_create("vsk.so", MFD_CLOEXEC);
  if (FMemoryFile < 0)
    MyTools::RaiseLocaleException("TMyFileStream.OpenFileErr", "Fails to open file!",
                                  "TSelfViewer::ExtractToMemory()", "",
                                  "FileName = memfd:vsk.so");
  const QString path = QStringLiteral("/proc/self/fd/%1").arg(FMemoryFile);
  TMyOpenReadFile package(programPath);
  TMyFileStream memory(path, TMyFileStream::Write);
  package.seek(engine.Offset, TMyStream::FromBeginning);
  memory.CopyFrom(package, engine.Length);
  return path;
}

std::unique_ptr<TVSK_DllWrapper> TSelfViewer::StartAsSelfViewer(
    const QString &programPath, bool verifyChecksums, __TSelfViewerInfo &info,
    const std::function<void(const QString &)> &addRunTempFile, TEngineHome home) {
  if (!ReadPackageInfo(programPath, info)) return nullptr;
  if (verifyChecksums &&
      !PieceMatches(programPath, 0, info.Viewer.Length, info.Viewer.Checksum) &&
      !GoOnAnyway("The viewer executable was altered! This may be caused by some virus or other "
                  "failures. Continue anyway?")) {
    info.Reset();
    return nullptr;
  }

  if (home == AutoHome) home = TempFolderForbidsCode() ? InMemoryHome : TempFileHome;
  QString enginePath;
  if (home == InMemoryHome) {
    enginePath = ExtractToMemory(programPath, info.Engine);
  } else {
    enginePath = TTempFile().GetTempName();
    if (enginePath.isEmpty())
      MyTools::RaiseLocaleException("TMyFileStream.OpenFileErr", "Fails to open file!",
                                    "TSelfViewer::StartAsSelfViewer()", "",
                                    "FileName = %s", QFile::encodeName(MyTools::TempFolder()).constData());
    if (addRunTempFile) addRunTempFile(enginePath);
    TPackageWriter::ExtractPiece(programPath, info.Engine, enginePath);
  }

  if (verifyChecksums &&
      !PieceMatches(enginePath, 0, info.Engine.Length, info.Engine.Checksum) &&
      !GoOnAnyway("The database engine 'vsk.dll' was altered! This may be caused by some virus "
                  "or other failures. Continue anyway?")) {
    info.Reset();
    return nullptr;
  }
  return std::make_unique<TVSK_DllWrapper>(QFile::encodeName(enginePath).toStdString());
}
