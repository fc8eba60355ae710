/*
 * Passes one document, opened and listed on a second thread, to the thread that wants it. A single
 * slot under a mutex goes from None to UnderWay in Announce, to Done in Prepare and back to None
 * in Take. Announce must come before Prepare, which otherwise returns at once, and an announced
 * preparation must run to its end, because Take waits for Done. The engine works outside the lock.
 */
#include "TOutlinePreload.h"

#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "PasswordCallback.h"
#include "TOutline.h"
#include "TVSK_DllWrapper.h"

namespace {

enum class TState { None, UnderWay, Done };

struct TSlot {
  std::mutex Lock;
  std::condition_variable Changed;
  TState State = TState::None;
  TOutlinePreload::TPrepared Prepared;
};

TSlot &Slot() {
  static TSlot slot;
  return slot;
}

// Set on the preparing thread while it works: no password dialog may come up there.
thread_local bool Preparing = false;

// Paths end in a backslash, so a child's path is plain joining: "\Organizer\data\" and "Work" give
// "\Organizer\data\Work\".
void ListFolders(const TVSK_DllWrapper &dll, vsk_handle document,
                 TOutlinePreload::TFolders &folders) {
  // The same descent as the outline's load; a folder that cannot be listed here (one that
  // needs a password) is left out, and so is what lies below it.
  std::vector<QByteArray> pending{QByteArray(TOutline::RootPath)};
  while (!pending.empty()) {
    const QByteArray path = std::move(pending.back());
    pending.pop_back();
    auto entries = std::make_unique<TFindEntries>();
    if (dll.EnumFolders(document, path.constData(), entries.get(), true, 0) < 0) continue;
    for (const TFindEntries::TEntry &name : entries->FolderNames) {
      if (TOutline::IsPathStep(name.Text)) pending.push_back(path + name.Text.toUtf8() + '\\');
    }
    // Moved only after the loop, which still reads the names through entries.
    folders.emplace(path, std::move(entries));
  }
}

}  // namespace

// Works on the text, so the file need not exist: with "/data" as working directory, "docs/../a.x"
// becomes "/data/a.x".
QString TOutlinePreload::CanonicalPath(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void TOutlinePreload::Announce(const QString &path) {
  TSlot &slot = Slot();
  std::lock_guard<std::mutex> lock(slot.Lock);
  slot.State = TState::UnderWay;
  slot.Prepared = TPrepared();
  slot.Prepared.Path = CanonicalPath(path);
}

void TOutlinePreload::Prepare(const TVSK_DllWrapper *dll) {
  TSlot &slot = Slot();
  TPrepared prepared;
  {
    std::lock_guard<std::mutex> lock(slot.Lock);
    if (slot.State != TState::UnderWay) return;
    prepared.Path = slot.Prepared.Path;
  }
  if (dll) {
    prepared.Engine = QString::fromStdString(dll->Path());
    Preparing = true;
    prepared.Document =
        dll->vsk_open_ex(prepared.Path.toUtf8().constData(), VSK_MODE_READONLY, &Password, 0);
    if (prepared.Document != 0) ListFolders(*dll, prepared.Document, prepared.Folders);
    Preparing = false;
  }
  // Reached without an engine and after a failed open as well; a waiting Take would otherwise
  // never wake.
  std::lock_guard<std::mutex> lock(slot.Lock);
  slot.Prepared = std::move(prepared);
  slot.State = TState::Done;
  slot.Changed.notify_all();
}

std::optional<TOutlinePreload::TPrepared> TOutlinePreload::Take() {
  TSlot &slot = Slot();
  std::unique_lock<std::mutex> lock(slot.Lock);
  if (slot.State == TState::None) return std::nullopt;
  // wait releases the lock while it sleeps, so Prepare can store its result. The condition is
  // tested first, so a finished preparation causes no wait.
  slot.Changed.wait(lock, [&slot] { return slot.State == TState::Done; });
  slot.State = TState::None;
  return std::move(slot.Prepared);
}

vsk_handle TOutlinePreload::TakeFor(const QString &path, const TVSK_DllWrapper &dll, bool plainOpen,
                                    TFolders &folders) {
  std::optional<TPrepared> prepared = Take();
  if (!prepared || prepared->Document == 0) return 0;
  // A handle means something only to the instance of the library that gave it.
  const QString engine = QFileInfo(prepared->Engine).canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist; without this test two missing paths
  // would count as equal.
  if (engine.isEmpty() ||
      engine != QFileInfo(QString::fromStdString(dll.Path())).canonicalFilePath()) {
    // Take has emptied the slot, so the preparation goes back as Done and the next Take gets it
    // without waiting.
    TSlot &slot = Slot();
    std::lock_guard<std::mutex> lock(slot.Lock);
    slot.Prepared = std::move(*prepared);
    slot.State = TState::Done;
    return 0;
  }
  if (prepared->Path != path || !plainOpen) {
    dll.vsk_close(prepared->Document);
    return 0;
  }
  folders = std::move(prepared->Folders);
  return prepared->Document;
}

const char *VSKCALL TOutlinePreload::Password(const char *text, const char *title, int32_t kind) {
  return Preparing ? nullptr : ::PasswordCallback(text, title, kind);
}
