#include "TItemText.h"

#include <QByteArray>
#include <QFile>
#include <QTreeWidgetItem>
#include <cstdio>
#include <functional>
#include <memory>

#include "HintLine.h"
#include "ITextPaneHost.h"
#include "TAutoRemoveFile.h"
#include "TFrame_RTFViewer.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"

namespace {

// A link file is a few short lines; a longer line is cut here, which keeps a hostile entry from
// filling the memory and cannot change how a line begins.
constexpr qsizetype kMaxLineLength = 64 * 1024;
// A link file larger than this is no link file; it is not exported to be read.
constexpr int32_t kMaxLinkFileSize = 1024 * 1024;

// Exports file to a fresh temporary file whose removal removal takes over; the path, or empty
// when no temporary name could be had or the export failed.
QString ExportToTemp(const TVSK_DllWrapper &dll, vsk_handle file,
                     std::unique_ptr<TAutoRemoveFile> &removal) {
  QString name;
  try {
    TTempFile temp;
    name = temp.GetTempName();
  } catch (...) {
    return QString();
  }
  if (name.isEmpty()) return QString();
  removal = std::make_unique<TAutoRemoveFile>(name, true);
  if (dll.vsk_file_exportto(file, QFile::encodeName(name).constData()) < 0) return QString();
  return name;
}

// Calls take for each line of the file (CR LF, CR or LF ends a line; the ends are not passed)
// until it returns false.
void ReadLines(const QString &path, const std::function<bool(const QByteArray &)> &take) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray line;
  bool lastWasCR = false;
  char chunk[16 * 1024];
  for (;;) {
    const qint64 count = file.read(chunk, sizeof chunk);
    if (count <= 0) break;
    for (qint64 i = 0; i < count; ++i) {
      const char c = chunk[i];
      if (c == '\n' && lastWasCR) {
        lastWasCR = false;
        continue;
      }
      lastWasCR = c == '\r';
      if (c == '\r' || c == '\n') {
        if (!take(line)) return;
        line.clear();
      } else if (line.size() < kMaxLineLength) {
        line.append(c);
      }
    }
  }
  if (!line.isEmpty()) take(line);
}

bool ScanLinkInfo(const QByteArray &line, __TLinkFileInfo &info) {
  unsigned int words[9];
  if (std::sscanf(line.constData(), "FileInfo=%x,%x,%x,%x,%x,%x,%x,%x,%x", &words[0], &words[1],
                  &words[2], &words[3], &words[4], &words[5], &words[6], &words[7], &words[8]) != 9)
    return false;
  info = {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7], words[8]};
  return true;
}

// Runs an action when the scope is left, also by an exception.
class TOnExit {
 public:
  explicit TOnExit(std::function<void()> action) : FAction(std::move(action)) {}
  ~TOnExit() { FAction(); }
  TOnExit(const TOnExit &) = delete;
  TOnExit &operator=(const TOnExit &) = delete;

 private:
  std::function<void()> FAction;
};

}  // namespace

TItemText::TItemText(TOutline *outline, TFrame_RTFViewer *pane, ITextPaneHost *host)
    : FOutline(outline), FPane(pane), FHost(host) {}

const TVSK_DllWrapper *TItemText::Engine() const {
  return FOutline ? FOutline->Engine() : nullptr;
}

vsk_handle TItemText::Document() const {
  return FOutline ? FOutline->Document() : 0;
}

bool TItemText::ShowItemText(const QString &itemPath) {
  FPane->Clear();
  FPane->ResetTextFormat();
  const TVSK_DllWrapper *dll = Engine();
  if (!dll || Document() == 0) return false;
  const vsk_handle folder = dll->vsk_get_folder(Document(), itemPath.toUtf8().constData(), 0);
  if (folder == 0) return false;
  const vsk_handle file = dll->vsk_folder_getfile(folder, FTextFileName.toUtf8().constData(), 0);
  if (file == 0) return false;

  TAutoHintLine hint(QStringLiteral("Retrieving text ..."), false, false);
  // Declared before the load so that the copy is deleted only after the control has read it.
  std::unique_ptr<TAutoRemoveFile> removal;
  QString diskPath;
  if (IsLinkedFile(dll, file)) {
    diskPath = GetLinkTarget(dll, file);  // the outside file is read where it lies
  } else {
    // A small document can hold a note that unpacks to gigabytes: its size is known before.
    const int32_t size = dll->vsk_file_getsize(file, 0);
    if (size > TFrame_RTFViewer::MaxNoteBytes) {
      TFrame_RTFViewer::ReportNoteTooLarge(size);
      return true;
    }
    diskPath = ExportToTemp(*dll, file, removal);
  }
  return FPane->LoadTextFile(diskPath);
}

bool TItemText::ShowItemFileAsText(const QString &fileName) {
  TOnExit restore([this] { ResetTextFileName(); });
  FTextFileName = fileName;
  QTreeWidgetItem *node = FOutline && FOutline->Tree() ? FOutline->Tree()->currentItem() : nullptr;
  if (!node) return false;
  const bool shown = ShowItemText(TOutline::ItemPath(node));
  if (shown && FHost) {
    FHost->SetTextPaneVisible(true);
    FHost->SetBrowserPaneVisible(false);
  }
  return shown;
}

bool TItemText::IsLinkedPath(const QString &filePath) const {
  const TVSK_DllWrapper *dll = Engine();
  if (!dll) return false;
  return IsLinkedFile(dll, dll->vsk_get_file(Document(), filePath.toUtf8().constData(), 0));
}

bool TItemText::IsLinkedFile(const TVSK_DllWrapper *dll, vsk_handle file) {
  return dll && file != 0 && (dll->vsk_entry_getappattr(file) & VSK_APPATTR_LINKED_FILE) != 0;
}

QString TItemText::GetLinkTarget(const TVSK_DllWrapper *dll, vsk_handle file) {
  if (!IsLinkedFile(dll, file) || dll->vsk_file_getsize(file, 0) > kMaxLinkFileSize)
    return QString();
  std::unique_ptr<TAutoRemoveFile> removal;
  const QString copy = ExportToTemp(*dll, file, removal);
  if (copy.isEmpty()) return QString();
  QString target;
  ReadLines(copy, [&target](const QByteArray &line) {
    if (!line.startsWith(LinkTargetPrefix)) return true;
    target = QString::fromUtf8(line.mid(qsizetype(qstrlen(LinkTargetPrefix))));
    return false;
  });
  return target;
}

bool TItemText::ReadLinkFile(const TVSK_DllWrapper *dll, vsk_handle file, __TLinkFileInfo *info,
                             QString &target) {
  if (!dll || file == 0 || !info || dll->vsk_file_getsize(file, 0) > kMaxLinkFileSize)
    return false;
  std::unique_ptr<TAutoRemoveFile> removal;
  const QString copy = ExportToTemp(*dll, file, removal);
  if (copy.isEmpty()) return false;
  bool found = false;
  ReadLines(copy, [&](const QByteArray &line) {
    if (line.startsWith(LinkTargetPrefix)) {
      target = QString::fromUtf8(line.mid(qsizetype(qstrlen(LinkTargetPrefix))));
    } else if (line.startsWith(LinkInfoPrefix) && ScanLinkInfo(line, *info)) {
      found = true;
      return false;
    }
    return true;
  });
  return found;
}
