#include "TSearchScopes.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <deque>
#include <future>
#include <memory>

#include "EMyLocaleException.h"
#include "FindTextInFile.h"
#include "RtfReader.h"
#include "TAutoRemoveFile.h"
#include "TFindEntries.h"
#include "TItemText.h"
#include "TSearchText.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"
#include "TextUtils.h"

namespace {

constexpr const char *NotesFileName = "_~_~_notes.rtf";

struct TByteSink {
  QByteArray *Data;
};

int32_t VSKCALL AppendChunk(const void *data, int32_t size, void *context) {
  static_cast<TByteSink *>(context)->Data->append(static_cast<const char *>(data), size);
  return 1;
}

int32_t VSKCALL ScanChunk(const void *data, int32_t size, void *context) {
  return static_cast<TContentScan *>(context)->Feed(static_cast<const char *>(data),
                                                    static_cast<size_t>(size))
             ? 1
             : 0;
}

}  // namespace

TSearchScopes::TSearchScopes(const TVSK_DllWrapper *dll, vsk_handle document,
                             const TSearchSettings *settings)
    : FDll(dll), FDocument(document), FSettings(settings) {
  FScratch.setUndoRedoEnabled(false);
  FPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

bool TSearchScopes::MatchTitle(const QString &caption) const {
  return TSearchText::Contains(caption, FSettings->Text, FSettings->CaseSensitive);
}

bool TSearchScopes::ReadFile(vsk_handle file, QByteArray &data) const {
  data.truncate(0);
  if (FDll->Slot(TVSK_DllWrapper::e_vsk_file_readchunks)) {
    TByteSink sink{&data};
    return FDll->vsk_file_readchunks(file, &AppendChunk, &sink) >= 0;
  }
  // An engine without the chunk reader: through a temporary file, removed at once.
  TAutoRemoveFile copy(TTempFile().GetTempName(), true);
  if (FDll->vsk_file_exportto(file, QFile::encodeName(copy.Path()).constData()) < 0)
    return false;
  QFile in(copy.Path());
  if (!in.open(QIODevice::ReadOnly)) return false;
  data = in.readAll();
  return true;
}

bool TSearchScopes::_find_vsk_textfile(const QString &itemPath, __TFoundNode &hit) {
  const QByteArray folder = itemPath.toUtf8();
  // The note opens only through its folder; so only without a note is the folder asked whether
  // it cannot be opened.
  const vsk_handle file =
      FDll->vsk_get_file(FDocument, (folder + NotesFileName).constData(), 0);
  if (file == 0) {
    if (FDll->vsk_get_folder(FDocument, folder.constData(), 0) == 0) {
      if (ShowEngineError) ShowEngineError();
      throw EMyLocaleException(".passwderr", QString(), "TMainForm::_find_vsk_textfile()",
                               QString(), QString());
    }
    return false;
  }
  QByteArray &data = FNoteData;
  if (TItemText::IsLinkedFile(FDll, file)) {
    // The text pane shows a linked note's outside file; so the search reads that file.
    QFile outside(TItemText::GetLinkTarget(FDll, file));
    if (outside.fileName().isEmpty() || !outside.open(QIODevice::ReadOnly)) return false;
    data = outside.readAll();
  } else if (!ReadFile(file, data)) {
    if (ShowEngineError) ShowEngineError();
    return false;
  }
  TRtfReader::ReadText(data, FNoteText, FScratch);
  return FindInText(FNoteText, FSettings->Downward() ? 0 : static_cast<int>(FNoteText.size()),
                    hit);
}

bool TSearchScopes::FindInText(const QString &text, int start, __TFoundNode &hit) const {
  const QString &what = FSettings->Text;
  if (what.isEmpty() || text.isEmpty()) return !hit.Ranges.empty();
  // Folded once for the whole loop.
  const bool cs = FSettings->CaseSensitive;
  const QString haystack = cs ? text : TSearchText::FoldAscii(text);
  const QString needle = cs ? what : TSearchText::FoldAscii(what);
  const int length = static_cast<int>(needle.size());
  const bool downward = FSettings->Downward();
  while (true) {
    const int at = downward ? TSearchText::IndexOf(haystack, needle, start, true)
                            : TSearchText::LastIndexOf(haystack, needle, start, true);
    if (at < 0) break;
    hit.CurrentRange = {at, at + length};
    hit.Ranges.push_back(hit.CurrentRange);
    if (!FSettings->FoundList) break;
    start = downward ? at + length : at;
  }
  return !hit.Ranges.empty();
}

bool TSearchScopes::ListFiles(const QString &itemPath, TFindEntries &entries) {
  const QByteArray folder = itemPath.toUtf8();
  if (FDll->vsk_get_folder(FDocument, folder.constData(), 0) == 0) {
    if (ShowEngineError) ShowEngineError();
    return false;
  }
  entries.Mask = FSettings->ShowRemovedEntries ? TFindEntries::KeepAll : TFindEntries::DropRemoved;
  entries.Kinds = TFindEntries::CollectFiles;
  if (FDll->vsk_enum_entries(FDocument, folder.constData(), &TFindEntries::EntryCallback, 0,
                             &entries) == 0)
    return false;
  if (!FSettings->ShowDefaultFile) {
    const QString notes = QString::fromLatin1(NotesFileName);
    for (size_t i = entries.FileNames.size(); i-- > 0;) {
      if (!MyTools::StartsWithAscii(entries.FileNames[i].Text, notes)) continue;
      entries.FileNames.erase(entries.FileNames.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < entries.FileHints.size())
        entries.FileHints.erase(entries.FileHints.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return true;
}

bool TSearchScopes::SearchFileNames(const QString &itemPath, __TFoundNode &hit) {
  TFindEntries entries;
  if (!ListFiles(itemPath, entries)) return !hit.Files.isEmpty();
  for (size_t i = 0; i < entries.FileNames.size(); ++i) {
    if (EscPressed && EscPressed()) break;
    const QString &name = entries.FileNames[i].Text;
    const QString hint = i < entries.FileHints.size() ? entries.FileHints[i].Text : QString();
    if (MatchTitle(name) || MatchTitle(hint)) {
      hit.FoundPath = itemPath;
      hit.FileNameMatched = true;
      hit.AddFile(itemPath + name);
    }
  }
  return !hit.Files.isEmpty();
}

bool TSearchScopes::FileContentMatches(vsk_handle file, const QString &enginePath) const {
  const QByteArray text = FSettings->Text.toUtf8();
  if (text.isEmpty()) return false;
  if (FDll->Slot(TVSK_DllWrapper::e_vsk_file_readchunks_unlocked)) {
    TContentScan scan(text, FSettings->CaseSensitive);
    // A damaged file (the engine refuses it) does not match.
    FDll->vsk_file_readchunks_unlocked(file, &ScanChunk, &scan);
    return scan.Found();
  }
  if (FDll->Slot(TVSK_DllWrapper::e_vsk_file_readchunks)) {
    TContentScan scan(text, FSettings->CaseSensitive);
    FDll->vsk_file_readchunks(file, &ScanChunk, &scan);
    return scan.Found();
  }
  TAutoRemoveFile copy(TTempFile().GetTempName(), true);
  if (FDll->vsk_export_file(FDocument, enginePath.toUtf8().constData(),
                            QFile::encodeName(copy.Path()).constData()) < 0)
    return false;
  return MyTools::FindTextInFile(copy.Path(), text, FSettings->CaseSensitive) >= 0;
}

bool TSearchScopes::SearchFileBodies(const QString &itemPath, __TFoundNode &hit) {
  TFindEntries entries;
  if (!ListFiles(itemPath, entries)) return !hit.Files.isEmpty();
  // With an engine that unpacks outside its lock, stored files are scanned on the pool's threads,
  // as many at once as it has threads; the results are taken in the item's order of files.
  const bool parallel = FDll->Slot(TVSK_DllWrapper::e_vsk_file_readchunks_unlocked) &&
                        FPool.maxThreadCount() > 1;
  struct TScan {
    QString Path;
    std::future<bool> Matched;
  };
  std::deque<TScan> scans;
  const auto takeOldest = [&] {
    TScan scan = std::move(scans.front());
    scans.pop_front();
    if (scan.Matched.get()) {
      hit.FoundPath = itemPath;
      hit.FileBodyMatched = true;
      hit.AddFile(scan.Path);
    }
  };
  for (const TFindEntries::TEntry &entry : entries.FileNames) {
    // Polled before each file starts; files already started are finished and count.
    if (EscPressed && EscPressed()) break;
    const QString path = itemPath + entry.Text;
    const vsk_handle file = FDll->vsk_get_file(FDocument, path.toUtf8().constData(), 0);
    if (file == 0) continue;
    std::promise<bool> result;
    TScan scan{path, result.get_future()};
    if (TItemText::IsLinkedFile(FDll, file)) {
      if (!FSettings->LinkedFile) continue;
      // The outside file is scanned where it lies.
      const QString target = TItemText::GetLinkTarget(FDll, file);
      result.set_value(!target.isEmpty() && QFileInfo(target).isFile() &&
                       MyTools::FindTextInFile(target, FSettings->Text.toUtf8(),
                                               FSettings->CaseSensitive) >= 0);
    } else if (!parallel) {
      result.set_value(FileContentMatches(file, path));
    } else {
      while (static_cast<int>(scans.size()) >= FPool.maxThreadCount()) takeOldest();
      FPool.start([this, file, path, promise = std::make_shared<std::promise<bool>>(
                                          std::move(result))] {
        promise->set_value(FileContentMatches(file, path));
      });
    }
    scans.push_back(std::move(scan));
  }
  while (!scans.empty()) takeOldest();
  return !hit.Files.isEmpty();
}
