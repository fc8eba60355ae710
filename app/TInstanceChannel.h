#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

// A running main window as seen through the instance channel: its window class, its process
// and the socket it listens on.
struct TPeerWindow {
  QString windowClass;
  qint64 pid = 0;
  QString socketPath;

  bool IsNull() const { return socketPath.isEmpty(); }
  bool operator==(const TPeerWindow &other) const { return socketPath == other.socketPath; }
};

// What the channel asks of the main window it serves.
class TInstanceHost {
 public:
  virtual ~TInstanceHost() = default;
  // The open document's path, empty while none is open.
  virtual QString OpenDocumentPath() const = 0;
  // False while a modal dialog runs: close and open requests are then ignored.
  virtual bool AcceptsRequests() const = 0;
  virtual void CloseDocumentRequested() = 0;
  virtual void OpenLastDocumentRequested() = 0;
  virtual void BringToTopRequested() = 0;
  // The answer to "may the document be shared": a viewer always shares.
  virtual int ShareAnswer() const { return 1; }
};

// The questions running viewer (and editor) windows ask one another about open documents.
// Every main window listens on a local socket named after its window class and process id, in
// a runtime folder only its user can enter (plain Unix-domain sockets: the channel needs no
// network library at start-up). A request is answered synchronously: while one
// waits for an answer, it serves only the requests that reach its own socket, never other
// pending events, and refuses close and open requests meanwhile.
class TInstanceChannel : public QObject {
  Q_OBJECT
 public:
  static constexpr const char *ViewerClass = "holmvik::olvview::mainform";
  static constexpr const char *EditorClass = "holmvik::olvedit::mainform";

  // Request numbers, relative to the first user message number.
  enum TMessage : int {
    MsgOpenDocumentPath = 150,  // answer 1 and the open document's path, 0 when none is open
    MsgHoldsDocument = 151,     // 1 when the given path is the open document
    MsgMayShare = 152,          // 1: the document may be opened elsewhere too
    MsgNoAction = 153,
    MsgCloseDocument = 154,
    MsgOpenLastDocument = 155,
    MsgBringToTop = 156,        // raise the window (answers 1 when done)
  };
  // A path is at most this long, counting one terminating byte as the asker's size does.
  static constexpr int MaxPathSize = 512;
  // How long a peer may take to answer before it counts as gone.
  static constexpr int AnswerTimeoutMs = 3000;

  struct TAnswer {
    int value = 0;
    QString text;
  };

  explicit TInstanceChannel(TInstanceHost *host, const QString &windowClass = ViewerClass,
                            QObject *parent = nullptr);
  ~TInstanceChannel() override;

  // Starts listening; false with a reason when the runtime folder is not safe or the socket
  // cannot be made.
  bool Listen(QString *error = nullptr);
  TPeerWindow Self() const { return FSelf; }

  // The runtime folder, created 0700 when missing; empty when it is not a private folder of
  // this user (another owner, other users' access, a symbolic link).
  static QString RuntimeFolder();
  // The windows of a class that listen now (the caller's own included); sockets of processes
  // that ended are removed.
  static QList<TPeerWindow> EnumWindows(const QString &windowClass);

  // Sends one request and waits for its answer; nothing when the window no longer answers.
  std::optional<TAnswer> Send(const TPeerWindow &peer, int message, int wParam = 0,
                              const QString &text = QString());

  // The editor and viewer windows (this one included) that hold path open, appended to owners.
  // -1 for an empty path or when no window of either class runs, else the size of owners.
  int FindDocumentOwners(const QString &path, QList<TPeerWindow> &owners);
  // True when the window has gone or answers that it shares its document.
  bool MayShareDocument(const TPeerWindow &peer);
  // Asks the window to come to the top; false when it has gone.
  bool BringToTop(const TPeerWindow &peer);

  // The answer this window gives to a request; runs close and open requests.
  TAnswer Answer(int message, int wParam, const QString &text);

 private:
  // One asker's connection: what has arrived of its request so far.
  struct TConnection;

  void AcceptPending();
  // Reads what has arrived; answers and closes the connection once the request is whole or
  // cannot be read. True when the connection is done with.
  bool ServeConnection(TConnection &connection);
  void ServeReadable();
  void Serve(TConnection *connection);
  // Serves requests that reached this window while it waits for an answer of its own.
  void ServeWhileWaiting();
  void StopListening();

  TInstanceHost *FHost;
  QString FWindowClass;
  TPeerWindow FSelf;
  int FServer = -1;  // the listening socket
  QSocketNotifier *FServerNotifier = nullptr;
  std::vector<std::unique_ptr<TConnection>> FConnections;
  int FWaiting = 0;  // depth of Send calls waiting for an answer
};
