/*
 * Starts programs, opens files through the desktop, and answers questions about files, icons, keys
 * and the screen. RunProgram and RunProgramAndWait share their first steps: Resolve decides
 * between an executable and something for the desktop, and UrlOf turns the latter into a URL.
 * Neither asks the user anything; ConfirmOpenFile is a separate step for the caller to take
 * beforehand. The icon theme is chosen once, at the first request for an icon.
 */
#include "ShellTools.h"

#include "MsgBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QScreen>
#include <QTimeZone>
#include <QUrl>

#include <memory>

namespace MyTools {
namespace {

bool IsSeparator(QChar c) { return c == u'/' || c == QDir::separator(); }

// What RunProgram starts: a program with its arguments, or something the desktop opens.
struct TStartRequest {
  QString target;
  QStringList arguments;
  bool isProgram = false;
};

// With an empty file the whole of parameters is the target and is not split, so a path with blanks
// stays in one piece. Otherwise parameters is split with quotes respected: a "b c" gives the two
// arguments a and b c.
TStartRequest Resolve(const QString& file, const QString& parameters) {
  TStartRequest request;
  if (file.isEmpty()) {
    request.target = parameters;
  } else {
    request.target = file;
    request.arguments = QProcess::splitCommand(parameters);
  }
  // A bare name is looked up in the current directory, not in PATH, so it counts as a program only
  // if it is found there.
  const QFileInfo info(request.target);
  request.isProgram = info.isFile() && info.isExecutable();
  return request;
}

QUrl UrlOf(const QString& target) {
  // Paths are recognised before any URL parsing, so characters such as # or : in the name of an
  // existing file keep their plain meaning.
  if (QFileInfo::exists(target) || QDir::isAbsolutePath(target))
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
  const QUrl url(target);
  // A scheme of one letter is taken for a drive letter, not for a URL scheme; such text goes to
  // fromUserInput, as does text without a scheme.
  return url.scheme().size() > 1 ? url : QUrl::fromUserInput(target);
}

// Icons come from the theme; without a configured theme Qt finds none, so pick one installed.
void EnsureIconTheme() {
  // The initialiser of the static runs once per process; its value is not used, which is why it
  // returns true even when no theme was found.
  static const bool done = [] {
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != u"hicolor" &&
        QIcon::hasThemeIcon("text-x-generic"))
      return true;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& path : {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
      if (!paths.contains(path)) paths << path;
    QIcon::setThemeSearchPaths(paths);
    // Adwaita is looked for in all the paths before hicolor gets its turn.
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("hicolor")}) {
      for (const QString& path : paths) {
        if (QFileInfo::exists(path + '/' + theme + "/index.theme")) {
          QIcon::setThemeName(theme);
          return true;
        }
      }
    }
    return true;
  }();
  Q_UNUSED(done);
}

QMimeType MimeTypeOf(const QString& fileName) {
  static const QMimeDatabase database;
  // A file that does not exist has no content to examine, so its name alone decides.
  return QFileInfo::exists(fileName) ? database.mimeTypeForFile(fileName)
                                     : database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

}  // namespace

// Exactly one separator ends up between the parts: "/a//" and "/b" give "/a/b" on Linux. The root
// folder is stripped to nothing and gets its separator back here.
QString JoinPath(const QString& folder, const QString& name) {
  qsizetype end = folder.size();
  while (end > 0 && IsSeparator(folder[end - 1])) --end;
  qsizetype start = 0;
  while (start < name.size() && IsSeparator(name[start])) ++start;
  return folder.left(end) + QDir::separator() + name.mid(start);
}

QString ProgramPath() {
  // Qt knows the path only once the application object exists; before that, Linux supplies it
  // through the link to the running executable.
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifdef Q_OS_LINUX
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
  return {};
#endif
}

QString ProgramFolder() {
  return QFileInfo(ProgramPath()).absolutePath() + QDir::separator();
}

// Returns the process id of a started program, 0 when the desktop took the target over, and no
// value on failure. Callers must therefore test whether there is a value, not whether it is zero.
std::optional<qint64> RunProgram(const QString& file, const QString& parameters, const QString& verb) {
  Q_UNUSED(verb);
  const TStartRequest request = Resolve(file, parameters);
  if (request.target.isEmpty()) return std::nullopt;
  if (request.isProgram) {
    qint64 pid = 0;
    if (!QProcess::startDetached(request.target, request.arguments, QString(), &pid)) return std::nullopt;
    return pid;
  }
  const QUrl url = UrlOf(request.target);
  // The desktop's opener reports success before it looks at the file; a missing one fails here.
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return std::nullopt;
  if (!QDesktopServices::openUrl(url)) return std::nullopt;
  return 0;
}

// True means the started process has ended, whatever its exit code; false means that nothing was
// started or the wait was given up. For a target that is not a program, the process waited for is
// xdg-open, not the application that shows the file.
bool RunProgramAndWait(const QString& file, const QString& parameters, const QString& verb,
                       const bool* abortFlag, QWidget* owner) {
  Q_UNUSED(verb);
  Q_UNUSED(owner);
  const TStartRequest request = Resolve(file, parameters);
  if (request.target.isEmpty()) return false;
  auto process = std::make_unique<QProcess>();
  if (request.isProgram) {
    process->start(request.target, request.arguments);
  } else {
    const QUrl url = UrlOf(request.target);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    process->start(QStringLiteral("xdg-open"), {url.isLocalFile() ? url.toLocalFile() : url.toString()});
  }
  if (!process->waitForStarted()) return false;
  for (;;) {
    // Keeps the windows alive during the wait and lets an event handler set the abort flag.
    QCoreApplication::processEvents();
    if (abortFlag && *abortFlag) {
      // Giving up the wait must not end the program the user is working in: the process object
      // outlives this call and goes when the program ends.
      QProcess* running = process.release();
      QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
      if (QCoreApplication::instance()) running->setParent(QCoreApplication::instance());
      return false;
    }
    // The state is tested first because waitForFinished returns false for a process that already
    // ended, for instance during processEvents. The limit of 20 ms sets how soon the abort flag is
    // looked at again.
    if (process->state() == QProcess::NotRunning || process->waitForFinished(20)) return true;
  }
}

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
  // Trailing separators are removed, but the last character stays, so the root remains "/".
  QString start = initialFolder;
  while (start.size() > 1 && IsSeparator(start.back())) start.chop(1);
  QFileDialog dialog(owner, title, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const QSize size = dialog.sizeHint();
    // Centred across, with a third of the spare height above: in an area 900 high, a dialog of 300
    // starts 200 below the top and leaves 400 under it.
    dialog.move(area.left() + (area.width() - size.width()) / 2, area.top() + area.height() / 3 - size.height() / 3);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

// These three query the keyboard's present state, not the one that came with the last event.
bool IsCtrlDown() { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }
bool IsShiftDown() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }
bool IsAltDown() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

QIcon FileIcon(const QString& fileName) {
  EnsureIconTheme();
  const QMimeType mime = MimeTypeOf(fileName);
  QIcon icon = QIcon::fromTheme(mime.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
  if (icon.isNull()) {
    // Last resort when the theme has neither the exact nor the generic icon: the plain folder or
    // file icon.
    static const QFileIconProvider provider;
    icon = provider.icon(QFileInfo(fileName).isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
  }
  return icon;
}

// Any one sign is enough: an execute bit for owner, group or others, the suffix desktop, or a
// listed type.
bool IsProgramFile(const QString& path) {
  const QFileInfo info(path);
  if (info.isFile() && (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                              QFileDevice::ExeOther)))
    return true;
  if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) return true;
  static const QStringList programTypes{
      "application/x-executable",     "application/x-sharedlib",  "application/x-pie-executable",
      "application/x-shellscript",    "application/x-desktop",    "application/x-msdownload",
      "application/x-ms-dos-executable", "application/x-perl",    "text/x-python",
      "text/x-python3",               "application/x-ruby",       "application/x-csh",
      "application/x-java-archive",   "application/vnd.appimage", "application/x-bat"};
  const QMimeDatabase types;
  // Asks by content and by name, since the two can disagree: a script may carry a text suffix.
  // Types derived from a listed one match as well.
  for (const QMimeType& type : {types.mimeTypeForFile(info), types.mimeTypeForFile(
                                                                 info, QMimeDatabase::MatchExtension)})
    for (const QString& name : programTypes)
      if (type.inherits(name)) return true;
  return false;
}

bool ConfirmOpenFile(const QString& path) {
  if (!IsProgramFile(path)) return true;
  // No is the default button and also the answer when the box is closed, so only a deliberate Yes
  // returns true.
  return MsgBox("'" + QFileInfo(path).fileName() + "' is a program or a launcher (" + path +
                    "). Opening it may run it. Open it anyway?",
                MsgBoxIconWarning | MsgBoxYesNo | MsgBoxDefaultButton2) == ButtonYes;
}

QString FileTypeName(const QString& fileName) { return MimeTypeOf(fileName).comment(); }

QRect ScreenWorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QDateTime FileTimeToLocal(qint64 fileTime) {
  if (fileTime <= 0) return {};
  // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
  constexpr qint64 kEpochDifferenceMs = 11644473600LL * 1000;
  // The input counts steps of 100 ns, so 10000 make a millisecond. 116444736000000000 gives
  // 11644473600000 ms, minus the difference 0, which is the start of 1970 in UTC and is then
  // converted to local time.
  return QDateTime::fromMSecsSinceEpoch(fileTime / 10000 - kEpochDifferenceMs, QTimeZone::utc()).toLocalTime();
}

}  // namespace MyTools
