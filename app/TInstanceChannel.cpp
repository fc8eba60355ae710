#include "TInstanceChannel.h"

#include "TextUtils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest text a request or an answer may carry; longer ones are refused unread.
constexpr int MaxTextBytes = 4096;
constexpr int HeaderBytes = 12;
const char *const BufferProperty = "olvRequestBuffer";

QByteArray EncodeInt(qint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

qint32 DecodeInt(const QByteArray &bytes, int offset) {
  return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

bool ProcessAlive(qint64 pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Socket file name: the window class, ".", the process id.
QString SocketName(const QString &windowClass, qint64 pid) {
  return windowClass + QLatin1Char('.') + QString::number(pid);
}

// The listening channels of this process.
QList<TInstanceChannel *> &LiveChannels() {
  static QList<TInstanceChannel *> channels;
  return channels;
}

}  // namespace

TInstanceChannel::TInstanceChannel(TInstanceHost *host, const QString &windowClass,
                                   QObject *parent)
    : QObject(parent), FHost(host), FWindowClass(windowClass) {}

TInstanceChannel::~TInstanceChannel() {
  LiveChannels().removeAll(this);
  if (FServer) FServer->close();  // removes the socket file
}

QString TInstanceChannel::RuntimeFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) return QString();
  const QByteArray folder = QFile::encodeName(QDir(base).filePath(QStringLiteral("holmvik-windows")));
  if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return QString();
  struct stat st {};
  if (::lstat(folder.constData(), &st) != 0) return QString();
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return QString();
  return QFile::decodeName(folder);
}

bool TInstanceChannel::Listen(QString *error) {
  const QString folder = RuntimeFolder();
  if (folder.isEmpty()) {
    if (error) *error = QStringLiteral("no private runtime folder");
    return false;
  }
  const qint64 pid = QCoreApplication::applicationPid();
  const QString path = QDir(folder).filePath(SocketName(FWindowClass, pid));
  QLocalServer::removeServer(path);  // left by an ended process that had our id
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(path)) {
    if (error) *error = FServer->errorString();
    delete FServer;
    FServer = nullptr;
    return false;
  }
  connect(FServer, &QLocalServer::newConnection, this, &TInstanceChannel::OnNewConnection);
  FSelf = TPeerWindow{FWindowClass, pid, path};
  LiveChannels().append(this);
  return true;
}

QList<TPeerWindow> TInstanceChannel::EnumWindows(const QString &windowClass) {
  QList<TPeerWindow> windows;
  const QString folder = RuntimeFolder();
  if (folder.isEmpty()) return windows;
  const QString prefix = windowClass + QLatin1Char('.');
  const QDir dir(folder);
  for (const QString &name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    if (!name.startsWith(prefix)) continue;  // class names compare with case
    bool ok = false;
    const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
    if (!ok || pid <= 0) continue;
    const QString path = dir.filePath(name);
    if (!ProcessAlive(pid)) {
      QFile::remove(path);
      continue;
    }
    windows.append(TPeerWindow{windowClass, pid, path});
  }
  return windows;
}

void TInstanceChannel::OnNewConnection() {
  while (QLocalSocket *socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ServeSocket(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    ServeSocket(socket);
  }
}

void TInstanceChannel::ServeSocket(QLocalSocket *socket) {
  QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
  socket->setProperty(BufferProperty, buffer);
  if (buffer.size() < HeaderBytes) return;
  const qint32 message = DecodeInt(buffer, 0);
  const qint32 wParam = DecodeInt(buffer, 4);
  const qint32 textBytes = DecodeInt(buffer, 8);
  TAnswer answer;
  if (textBytes < 0 || textBytes > MaxTextBytes) {
    answer.value = 0;
  } else if (buffer.size() < HeaderBytes + textBytes) {
    return;  // the rest is still on its way
  } else {
    socket->setProperty(BufferProperty, QVariant());
    const QString text = QString::fromUtf8(buffer.constData() + HeaderBytes, textBytes);
    answer = Answer(message, wParam, text);
  }
  const QByteArray text = answer.text.toUtf8();
  socket->write(EncodeInt(answer.value) + EncodeInt(static_cast<qint32>(text.size())) + text);
  socket->flush();
  socket->disconnectFromServer();
}

TInstanceChannel::TAnswer TInstanceChannel::Answer(int message, int wParam, const QString &text) {
  const QString open = FHost ? FHost->OpenDocumentPath() : QString();
  const bool accepts = FHost && FWaiting == 0 && FHost->AcceptsRequests();
  switch (message) {
    case MsgOpenDocumentPath:
      return open.isEmpty() ? TAnswer{} : TAnswer{1, open};
    case MsgHoldsDocument:
      // The size is checked before the path is looked at.
      if (wParam >= MaxPathSize || open.isEmpty()) return TAnswer{};
      return TAnswer{MyTools::SameTextAscii(text, open) ? 1 : 0, {}};
    case MsgMayShare:
      return TAnswer{FHost ? FHost->ShareAnswer() : 1, {}};
    case MsgCloseDocument:
      if (!accepts || open.isEmpty()) return TAnswer{};
      FHost->CloseDocumentRequested();
      return TAnswer{1, {}};
    case MsgOpenLastDocument:
      if (!accepts || !open.isEmpty()) return TAnswer{};
      FHost->OpenLastDocumentRequested();
      return TAnswer{1, {}};
    case MsgBringToTop:
      if (!FHost) return TAnswer{};
      FHost->BringToTopRequested();
      return TAnswer{1, {}};
    default:
      return TAnswer{};
  }
}

void TInstanceChannel::ServeWhileWaiting() {
  if (!FServer) return;
  FServer->waitForNewConnection(0);  // accepts what is queued, serving it at once
  for (QLocalSocket *socket : FServer->findChildren<QLocalSocket *>()) {
    if (socket->state() == QLocalSocket::ConnectedState) socket->waitForReadyRead(0);
  }
}

std::optional<TInstanceChannel::TAnswer> TInstanceChannel::Send(const TPeerWindow &peer,
                                                                int message, int wParam,
                                                                const QString &text) {
  if (peer.IsNull()) return std::nullopt;
  // A window of this thread is asked directly, as it could not answer while this one waits.
  for (TInstanceChannel *channel : LiveChannels()) {
    if (channel->FSelf == peer && channel->thread() == QThread::currentThread())
      return channel->Answer(message, wParam, text);
  }

  const QByteArray bytes = text.toUtf8();
  if (bytes.size() > MaxTextBytes) return std::nullopt;
  ++FWaiting;
  struct TLeave {
    int &depth;
    ~TLeave() { --depth; }
  } leave{FWaiting};

  QLocalSocket socket;
  socket.connectToServer(peer.socketPath);
  if (!socket.waitForConnected(AnswerTimeoutMs)) return std::nullopt;
  socket.write(EncodeInt(message) + EncodeInt(wParam) + EncodeInt(static_cast<qint32>(bytes.size())) +
               bytes);
  socket.flush();

  // Answers are read in short slices, so that a peer asking this window meanwhile is served.
  QByteArray answer;
  const QDeadlineTimer deadline(AnswerTimeoutMs);
  for (;;) {
    answer += socket.readAll();
    if (answer.size() >= 8) {
      const qint32 textBytes = DecodeInt(answer, 4);
      if (textBytes < 0 || textBytes > MaxTextBytes) return std::nullopt;
      if (answer.size() >= 8 + textBytes)
        return TAnswer{DecodeInt(answer, 0), QString::fromUtf8(answer.constData() + 8, textBytes)};
    }
    if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
      return std::nullopt;
    if (deadline.hasExpired()) return std::nullopt;
    ServeWhileWaiting();
    socket.waitForReadyRead(10);
  }
}

int TInstanceChannel::FindDocumentOwners(const QString &path, QList<TPeerWindow> &owners) {
  if (path.isEmpty()) return -1;
  QList<TPeerWindow> windows = EnumWindows(QString::fromLatin1(EditorClass));
  windows += EnumWindows(QString::fromLatin1(ViewerClass));
  if (windows.isEmpty()) return -1;
  const int size = static_cast<int>(path.toUtf8().size()) + 1;
  for (const TPeerWindow &window : windows) {
    const auto answer = Send(window, MsgHoldsDocument, size, path);
    if (answer && answer->value != 0) owners.append(window);
  }
  return static_cast<int>(owners.size());
}

bool TInstanceChannel::MayShareDocument(const TPeerWindow &peer) {
  const auto answer = Send(peer, MsgMayShare);
  return !answer || answer->value != 0;
}

bool TInstanceChannel::BringToTop(const TPeerWindow &peer) {
  const auto answer = Send(peer, MsgBringToTop);
  return answer && answer->value != 0;
}
