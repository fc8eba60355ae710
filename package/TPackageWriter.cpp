#include "TPackageWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "Adler32.h"
#include "EMyLocaleException.h"
#include "TAutoRemoveFile.h"
#include "TExecutableImage.h"
#include "TMyCreateFile.h"
#include "TMyFileStream.h"
#include "TMyOpenReadFile.h"
#include "TTempFile.h"

namespace {

// The checksum of the first length bytes of the file open as fd, read with pread so that the
// file's position is left alone. False when they cannot be read.
bool FileChecksum(int fd, std::int32_t length, std::uint32_t &sum) {
  auto buffer = std::make_unique<unsigned char[]>(Adler32::BlockSize);
  off_t at = 0;
  while (at < length) {
    const std::int32_t want = std::min<std::int32_t>(Adler32::BlockSize, length - std::int32_t(at));
    const ssize_t got = ::pread(fd, buffer.get(), size_t(want), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    Adler32::Adler32Block(buffer.get(), std::int32_t(got), sum);
    at += got;
  }
  return true;
}

// The piece's checksum and its copy. For files the checksum is read on a second thread while
// the kernel copies, so that the package costs little more than copying its pieces.
std::uint32_t CopyWithChecksum(TMyStream &destination, TMyStream &source, std::int32_t length) {
  std::uint32_t sum = 0;
  auto *file = dynamic_cast<TMyFileStream *>(&source);
  if (!file) {
    Adler32::Adler32Stream(source, length, sum);
    source.seek(0, TMyStream::FromBeginning);
    destination.CopyFrom(source, length);
    return sum;
  }
  std::future<bool> summed =
      std::async(std::launch::async, FileChecksum, file->Handle(), length, std::ref(sum));
  destination.CopyFrom(source, length);  // a failure here waits for the checksum, then raises
  if (!summed.get())
    MyTools::RaiseLocaleException("TMyStream.ReadErr", "Fails to read data from stream!",
                                  "TPackageWriter::PackFiles()", "",
                                  "RequiredSize = %d\nStreamName = %s", length,
                                  source.GetName().toUtf8().constData());
  return sum;
}

QString DetailOf(const EMyLocaleException &e, const QString &fallbackName) {
  QString text = e.Message();
  const QString parameters = e.Parameters();
  if (!parameters.isEmpty()) text += QLatin1Char('\n') + parameters;
  return text.isEmpty() ? fallbackName : text;
}

// The permissions a new program gets here: everything the user's umask allows. The temporary
// file was made private; the package must not stay so.
void AddExecBits(const QString &path) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(QFile::encodeName(path).constData(), 0777 & ~mask);
}

}  // namespace

QString TPackageWriter::DestinationOf(const QString &documentPath) {
  const QString name = QFileInfo(documentPath).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? name.left(dot) : name;
  return documentPath.left(documentPath.size() - name.size()) + base + QStringLiteral(".exe");
}

QString TPackageWriter::ReceivingMachineNote() {
  return QStringLiteral(
      "It runs on Debian 12 or later (x86-64) with the Qt 6 runtime installed: apt install "
      "libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6-bin libsqlite3-0 libzstd1 "
      "libsodium23.");
}

QString TPackageWriter::StepMessage(TStep step) {
  switch (step) {
    case PackViewer: return QStringLiteral("Errors detected while packing the viewer!");
    case PackEngine: return QStringLiteral("Errors detected while packing the vsk.dll!");
    case PackDocument: return QStringLiteral("Errors detected while packing the document!");
    case PackWebModule: return QStringLiteral("Errors detected while packing the web browser module!");
    case PackInfo: break;
  }
  return QStringLiteral("Can't open/write the destination file!");
}

std::optional<TPackageWriter::TFailure> TPackageWriter::PackFiles(TMyStream &destination,
                                                                   TMyStream &viewer,
                                                                   TMyStream &engine,
                                                                   TMyStream &document,
                                                                   __TSelfViewerInfo &info,
                                                                   TMyStream *webModule) {
  struct TPiece {
    TStep step;
    TMyStream *source;
    __TSelfViewerSection *section;
  };
  const TPiece pieces[] = {{PackViewer, &viewer, &info.Viewer},
                           {PackEngine, &engine, &info.Engine},
                           {PackDocument, &document, &info.Document},
                           {PackWebModule, webModule, &info.WebModule}};
  info.WebModule = __TSelfViewerSection();
  for (const TPiece &piece : pieces) {
    if (!piece.source) continue;
    try {
      const std::int32_t at = destination.position();
      const std::int32_t length = piece.source->size();
      // Positions are 32-bit: a package must end, trailer and block included, below 2 GiB.
      const std::int64_t end = std::int64_t(at) + length + __TSelfViewerInfo::TrailerSize +
                               __TSelfViewerInfo::MaximumBlockLength;
      if (end > std::numeric_limits<std::int32_t>::max())
        return TFailure{piece.step, QStringLiteral("'%1' would make the package larger than 2 GiB.")
                                        .arg(piece.source->GetName())};
      piece.source->seek(0, TMyStream::FromBeginning);
      piece.section->Offset = at;
      piece.section->Length = length;
      piece.section->Checksum = CopyWithChecksum(destination, *piece.source, length);
    } catch (const EMyLocaleException &e) {
      return TFailure{piece.step, DetailOf(e, piece.source->GetName())};
    }
  }
  try {
    WriteInfoToStream(info, destination);
  } catch (const EMyLocaleException &e) {
    return TFailure{PackInfo, DetailOf(e, destination.GetName())};
  }
  return std::nullopt;
}

std::optional<TPackageWriter::TFailure> TPackageWriter::WritePackageFile(
    const QString &viewerPath, const QString &enginePath, const QString &documentPath,
    const QString &destinationPath, __TSelfViewerInfo &info, const QString &webModulePath) {
  info.Source = QFileInfo(documentPath).absoluteFilePath();
  const QString modulePath =
      webModulePath.isEmpty() ? WebModuleBeside(viewerPath, enginePath) : webModulePath;
  QStringList pieces{viewerPath, enginePath};
  if (!modulePath.isEmpty()) pieces << modulePath;
  QStringList made;
  pieces = StrippedCopies(pieces, made);
  // The stripped copies go on every way out.
  std::vector<std::unique_ptr<TAutoRemoveFile>> copies;
  for (const QString &copy : made) copies.push_back(std::make_unique<TAutoRemoveFile>(copy, true));
  TMyOpenReadFile viewer(pieces.at(0));
  TMyOpenReadFile engine(pieces.at(1));
  TMyOpenReadFile document(documentPath);
  std::unique_ptr<TMyOpenReadFile> module;
  if (!modulePath.isEmpty()) module = std::make_unique<TMyOpenReadFile>(pieces.at(2));
  const QString folder = QFileInfo(destinationPath).absolutePath();
  TTempFile temp(folder, QString(), true);
  const QString tempPath = temp.GetTempName();
  if (tempPath.isEmpty())
    MyTools::RaiseLocaleException("TMyFileStream.OpenFileErr", "Fails to open file!",
                                  "TPackageWriter::WritePackageFile()", "",
                                  "FileName = %s", QFile::encodeName(destinationPath).constData());
  // Removes the temporary file on every way out; after the rename it finds nothing there.
  const TAutoRemoveFile remove(tempPath, true);
  // Beside the destination no sweep looks for leftovers, so the name need not be held; held,
  // it would refuse the exclusive lock the package is written under.
  MyTools::ReleaseTempName(tempPath);
  std::optional<TFailure> failure;
  {
    // No fsync: a package is made again from its document at any time, and forcing 200 MiB to
    // the disk would cost more than writing it. A write the system refuses still fails here.
    TMyCreateFile destination(tempPath);
    failure = PackFiles(destination, viewer, engine, document, info, module.get());
    if (!failure && !destination.Close())
      failure = TFailure{PackInfo, QStringLiteral("Fails to write '%1': %2")
                                       .arg(destinationPath, QString::fromLocal8Bit(strerror(errno)))};
  }
  if (failure) return failure;
  AddExecBits(tempPath);
  if (std::rename(QFile::encodeName(tempPath).constData(),
                  QFile::encodeName(destinationPath).constData()) != 0)
    return TFailure{PackInfo, QStringLiteral("Fails to replace '%1': %2")
                                  .arg(destinationPath, QString::fromLocal8Bit(strerror(errno)))};
  return std::nullopt;
}

QString TPackageWriter::WebModuleBeside(const QString &viewerPath, const QString &enginePath) {
  for (const QString &beside : {viewerPath, enginePath}) {
    const QString module = QFileInfo(beside).dir().filePath(QLatin1String(WebModuleFileName));
    if (QFileInfo(module).isFile()) return module;
  }
  return QString();
}

QStringList TPackageWriter::StrippedCopies(const QStringList &paths, QStringList &made) {
  made.clear();
  QStringList use = paths;
  const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
  if (objcopy.isEmpty()) return use;
  std::vector<std::unique_ptr<QProcess>> runs(size_t(paths.size()));
  QStringList copies = paths;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    if (!TExecutableImage::HasDebugInfo(QFile::encodeName(paths[i]).toStdString())) continue;
    copies[i] = TTempFile().GetTempName();
    if (copies[i].isEmpty()) continue;
    made << copies[i];
    // --strip-unneeded keeps what loading needs: the dynamic symbols the viewer asks the
    // engine for and the module's plugin description.
    auto &run = runs[size_t(i)];
    run = std::make_unique<QProcess>();
    run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run->start(objcopy, {QStringLiteral("--strip-unneeded"), paths[i], copies[i]});
  }
  for (qsizetype i = 0; i < paths.size(); ++i) {
    QProcess *run = runs[size_t(i)].get();
    if (run && run->waitForFinished(120000) && run->exitStatus() == QProcess::NormalExit &&
        run->exitCode() == 0 && QFileInfo(copies[i]).size() > 0)
      use[i] = copies[i];
  }
  return use;
}

void TPackageWriter::ExtractPiece(const QString &packagePath, const __TSelfViewerSection &piece,
                                  const QString &destinationPath) {
  TMyOpenReadFile package(packagePath);
  package.seek(piece.Offset, TMyStream::FromBeginning);
  // Written through a descriptor of its own without a lock: the name is usually a temporary
  // name this process made and holds (TTempFile), which an exclusive lock would refuse.
  const QByteArray native = QFile::encodeName(destinationPath);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  const auto fail = [&](const char *id, const char *message) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    MyTools::RaiseLocaleException(id, message, "TPackageWriter::ExtractPiece()", "",
                                  "FileName = %s\nError = %s", native.constData(), strerror(error));
  };
  if (fd < 0) fail("TMyFileStream.OpenFileErr", "Fails to open file!");
  auto buffer = std::make_unique<char[]>(Adler32::BlockSize);
  for (std::int32_t left = piece.Length; left > 0;) {
    const std::int32_t count = std::min<std::int32_t>(left, Adler32::BlockSize);
    package.read(buffer.get(), count);  // raises on a short read
    for (std::int32_t done = 0; done < count;) {
      const ssize_t wrote = ::write(fd, buffer.get() + done, size_t(count - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) fail("TMyStream.WriteErr", "Fails to write data to stream!");
      done += std::int32_t(wrote);
    }
    left -= count;
  }
  if (::close(fd) != 0) {
    const int error = errno;
    MyTools::RaiseLocaleException("TMyStream.WriteErr", "Fails to write data to stream!",
                                  "TPackageWriter::ExtractPiece()", "",
                                  "FileName = %s\nError = %s", native.constData(), strerror(error));
  }
}
