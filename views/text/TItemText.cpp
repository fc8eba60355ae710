#include "TItemText.h"

#include <QByteArray>
#include <QTreeWidgetItem>
#include <cstdio>
#include <functional>

#include "HintLine.h"
#include "ITextPaneHost.h"
#include "ReadStoredFile.h"
#include "TFrame_RTFViewer.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TVSK_DllWrapper.h"

namespace {

// A link file is a few short lines; a longer line is cut here, which keeps a hostile entry from
// filling the memory and cannot change how a line begins.
constexpr qsizetype kMaxLineLength = 64 * 1024;
// A link file larger than this is no link file; it is not read.
constexpr int32_t kMaxLinkFileSize = 1024 * 1024;

// Calls take for each line of text (CR LF, CR or LF ends a line; the ends are not passed) until
// it returns false.
void ReadLines(const QByteArray &text, const std::function<bool(const QByteArray &)> &take) {
  QByteArray line;
  bool lastWasCR = false;
  for (const char c : text) {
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
  if (!line.isEmpty()) take(line);
}

// The content of a link file, read into memory; empty when it cannot be read or is too large
// to be one.
QByteArray ReadLinkText(const TVSK_DllWrapper &dll, vsk_handle file) {
  QByteArray text;
  MyTools::ReadStoredFile(dll, file, kMaxLinkFileSize, text);
  return text;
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
  // The outside file of a linked note is read where it lies.
  if (IsLinkedFile(dll, file)) return FPane->LoadTextFile(GetLinkTarget(dll, file));
  // A stored note goes from the engine into memory and from there into the control, so that
  // no copy of a protected note's text is ever written to a file. A small document can hold a
  // note that unpacks to gigabytes: its size is checked before it is read.
  QByteArray note;
  qint64 size = 0;
  switch (MyTools::ReadStoredFile(*dll, file, TFrame_RTFViewer::MaxNoteBytes, note, &size)) {
    case MyTools::TStoredRead::TooLarge:
      TFrame_RTFViewer::ReportNoteTooLarge(size);
      return true;
    case MyTools::TStoredRead::Failed: return false;
    case MyTools::TStoredRead::Read: break;
  }
  FPane->LoadTextData(note);
  return true;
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
  if (!IsLinkedFile(dll, file)) return QString();
  QString target;
  ReadLines(ReadLinkText(*dll, file), [&target](const QByteArray &line) {
    if (!line.startsWith(LinkTargetPrefix)) return true;
    target = QString::fromUtf8(line.mid(qsizetype(qstrlen(LinkTargetPrefix))));
    return false;
  });
  return target;
}

bool TItemText::ReadLinkFile(const TVSK_DllWrapper *dll, vsk_handle file, __TLinkFileInfo *info,
                             QString &target) {
  if (!dll || file == 0 || !info) return false;
  bool found = false;
  ReadLines(ReadLinkText(*dll, file), [&](const QByteArray &line) {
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
