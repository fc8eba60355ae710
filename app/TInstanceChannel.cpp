#include "TInstanceChannel.h"

#include "TextUtils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Longest text a request or an answer may carry; longer ones are refused unread.
constexpr int MaxTextBytes = 4096;
constexpr int HeaderBytes = 12;
constexpr int AnswerHeaderBytes = 8;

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

// The socket address of path; false when the path does not fit into one.
bool SocketAddress(const QString &path, sockaddr_un &address) {
  const QByteArray bytes = QFile::encodeName(path);
  std::memset(&address, 0, sizeof address);
  if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

// Closes a descriptor when it goes out of scope.
struct TSocketFd {
  int fd;
  ~TSocketFd() {
    if (fd >= 0) ::close(fd);
  }
};

// Waits up to ms for events on fd; a signal counts as a wake-up.
void WaitFor(int fd, short events, qint64 ms) {
  pollfd p{fd, events, 0};
  ::poll(&p, 1, static_cast<int>(std::clamp<qint64>(ms, 0, 100)));
}

// Sends all of data before the deadline; false when the peer is gone or too slow.
bool SendAll(int fd, const QByteArray &data, const QDeadlineTimer &deadline) {
  qsizetype sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno == EINTR) {
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired()) {
      WaitFor(fd, POLLOUT, deadline.remainingTime());
    } else {
      return false;
    }
  }
  return true;
}

// Appends what has arrived, without waiting; false when the peer has closed its end (what it
// sent before is appended), the socket failed, or more than limit bytes came.
bool ReadAvailable(int fd, QByteArray &into, qsizetype limit) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      into.append(chunk, n);
      if (into.size() > limit) return false;
    } else if (n < 0 && errno == EINTR) {
    } else {
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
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

struct TInstanceChannel::TConnection {
  int fd = -1;
  QByteArray buffer;  // what has arrived of the request
  QSocketNotifier *notifier = nullptr;
  bool busy = false;  // being served: its request is being answered

  ~TConnection() {
    // Possibly inside the notifier's own signal: it goes once control is back in the loop.
    if (notifier) {
      notifier->setEnabled(false);
      notifier->deleteLater();
    }
    if (fd >= 0) ::close(fd);
  }
};

TInstanceChannel::~TInstanceChannel() {
  LiveChannels().removeAll(this);
  StopListening();
}

void TInstanceChannel::StopListening() {
  FConnections.clear();
  delete FServerNotifier;
  FServerNotifier = nullptr;
  if (FServer >= 0) {
    ::close(FServer);
    FServer = -1;
    ::unlink(QFile::encodeName(FSelf.socketPath).constData());
  }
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
  const QByteArray name = QFile::encodeName(path);
  const auto fail = [&](const QString &why, int fd) {
    if (error) *error = why;
    if (fd >= 0) ::close(fd);
    return false;
  };
  sockaddr_un address;
  if (!SocketAddress(path, address)) return fail(QStringLiteral("socket path too long: ") + path, -1);
  ::unlink(name.constData());  // left by an ended process that had our id
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)), -1);
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)), fd);
  // Only this user may connect (the folder already keeps others out).
  if (::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(name.constData());
    return fail(why, fd);
  }
  FServer = fd;
  FServerNotifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
  connect(FServerNotifier, &QSocketNotifier::activated, this, [this] { AcceptPending(); });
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

void TInstanceChannel::AcceptPending() {
  if (FServer < 0) return;
  for (;;) {
    const int fd = ::accept4(FServer, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // nothing more waiting (or a failure the next connection may not have)
    }
    auto connection = std::make_unique<TConnection>();
    connection->fd = fd;
    TConnection *raw = connection.get();
    connection->notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(connection->notifier, &QSocketNotifier::activated, this, [this, raw] { Serve(raw); });
    FConnections.push_back(std::move(connection));
    // The request may be there already.
    ServeReadable();
  }
}

void TInstanceChannel::ServeReadable() {
  std::vector<TConnection *> connections;
  for (const auto &c : FConnections) connections.push_back(c.get());
  for (TConnection *connection : connections) Serve(connection);
}

void TInstanceChannel::Serve(TConnection *connection) {
  const auto find = [this, connection] {
    return std::find_if(FConnections.begin(), FConnections.end(),
                        [connection](const auto &c) { return c.get() == connection; });
  };
  // Gone already, or being answered further up this thread's stack.
  if (find() == FConnections.end() || connection->busy) return;
  connection->busy = true;
  const bool done = ServeConnection(*connection);
  connection->busy = false;
  // Answering may have served and ended other connections meanwhile.
  if (const auto at = find(); done && at != FConnections.end()) FConnections.erase(at);
}

bool TInstanceChannel::ServeConnection(TConnection &connection) {
  const bool open = ReadAvailable(connection.fd, connection.buffer, HeaderBytes + MaxTextBytes);
  const QByteArray buffer = connection.buffer;
  if (buffer.size() < HeaderBytes) return !open;
  const qint32 message = DecodeInt(buffer, 0);
  const qint32 wParam = DecodeInt(buffer, 4);
  const qint32 textBytes = DecodeInt(buffer, 8);
  TAnswer answer;
  if (textBytes < 0 || textBytes > MaxTextBytes) {
    answer.value = 0;
  } else if (buffer.size() < HeaderBytes + textBytes) {
    return !open;  // the rest is still on its way
  } else {
    connection.buffer.clear();
    const QString text = QString::fromUtf8(buffer.constData() + HeaderBytes, textBytes);
    answer = Answer(message, wParam, text);
  }
  const QByteArray text = answer.text.toUtf8();
  SendAll(connection.fd,
          EncodeInt(answer.value) + EncodeInt(static_cast<qint32>(text.size())) + text,
          QDeadlineTimer(AnswerTimeoutMs));
  return true;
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
  if (FServer < 0) return;
  AcceptPending();  // serves what is queued at once
  ServeReadable();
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
  sockaddr_un address;
  if (!SocketAddress(peer.socketPath, address)) return std::nullopt;
  ++FWaiting;
  struct TLeave {
    int &depth;
    ~TLeave() { --depth; }
  } leave{FWaiting};

  const QDeadlineTimer deadline(AnswerTimeoutMs);
  const TSocketFd socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (socket.fd < 0) return std::nullopt;
  // A peer whose queue of connections is full is asked again until the time is up.
  while (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    if (errno != EINTR && errno != EAGAIN) return std::nullopt;
    if (deadline.hasExpired()) return std::nullopt;
    ServeWhileWaiting();
    WaitFor(-1, 0, 10);
  }
  if (!SendAll(socket.fd, EncodeInt(message) + EncodeInt(wParam) +
                              EncodeInt(static_cast<qint32>(bytes.size())) + bytes,
               deadline))
    return std::nullopt;

  // Answers are read in short slices, so that a peer asking this window meanwhile is served.
  QByteArray answer;
  for (;;) {
    const bool open = ReadAvailable(socket.fd, answer, AnswerHeaderBytes + MaxTextBytes);
    if (answer.size() >= AnswerHeaderBytes) {
      const qint32 textBytes = DecodeInt(answer, 4);
      if (textBytes < 0 || textBytes > MaxTextBytes) return std::nullopt;
      if (answer.size() >= AnswerHeaderBytes + textBytes)
        return TAnswer{DecodeInt(answer, 0),
                       QString::fromUtf8(answer.constData() + AnswerHeaderBytes, textBytes)};
    }
    if (!open || deadline.hasExpired()) return std::nullopt;
    ServeWhileWaiting();
    WaitFor(socket.fd, POLLIN, 10);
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
