#include "TSearchScopes.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "EMyLocaleException.h"
#include "FindTextInFile.h"
#include "ReadStoredFile.h"
#include "RtfReader.h"
#include "TFindEntries.h"
#include "TItemText.h"
#include "TSearchText.h"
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

// Reading ahead: the scans stop at their next chunk once the item's work is dropped.
struct TAheadScan {
  TContentScan *Scan;
  const std::atomic<bool> *Cancel;
};

int32_t VSKCALL ScanChunkAhead(const void *data, int32_t size, void *context) {
  auto *scan = static_cast<TAheadScan *>(context);
  if (scan->Cancel->load(std::memory_order_relaxed)) return 0;
  return ScanChunk(data, size, scan->Scan);
}

// The ASCII letter or digit of the search text that notes hold least often, or 0 when it has
// none: a note that cannot show it cannot match, and is not made into text at all.
char RarestAscii(const QString &text, bool caseSensitive) {
  // Letters from the rarest to the most frequent in English text; digits rank with the rarer
  // letters, and capitals are rarer than any small letter when the case counts.
  static constexpr std::string_view order = "zqxjkvbpygfwmucldrhsnioate";
  int best = std::numeric_limits<int>::max();
  char key = 0;
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    int rank;
    if (u >= '0' && u <= '9') {
      rank = 6;
    } else if (u >= 'a' && u <= 'z') {
      rank = static_cast<int>(order.find(char(u)));
    } else if (u >= 'A' && u <= 'Z') {
      rank = static_cast<int>(order.find(char(u - 'A' + 'a'))) - (caseSensitive ? 100 : 0);
    } else {
      continue;
    }
    if (rank < best) {
      best = rank;
      key = char(u);
    }
  }
  return key;
}

// Whether the note, as stored, may show the search text: false when it cannot show key (from
// RarestAscii; 0 for any).
bool MayMatch(const QByteArray &note, char key, bool caseSensitive) {
  return key == 0 || TRtfReader::MayShowAscii(std::string_view(note.constData(), note.size()), key,
                                               !caseSensitive);
}

// Whether the stored file holds one of the text's forms, read without the engine's lock; cancel
// (may be null) stops the scan at its next chunk. A damaged file (the engine refuses it) does
// not match.
bool ScanUnlocked(const TVSK_DllWrapper *dll, vsk_handle file, const QList<QByteArray> &forms,
                  bool caseSensitive, const std::atomic<bool> *cancel = nullptr) {
  if (forms.isEmpty() || forms.front().isEmpty() || (cancel && cancel->load())) return false;
  TContentScan scan(forms, caseSensitive);
  if (cancel) {
    TAheadScan context{&scan, cancel};
    dll->vsk_file_readchunks_unlocked(file, &ScanChunkAhead, &context);
  } else {
    dll->vsk_file_readchunks_unlocked(file, &ScanChunk, &scan);
  }
  return scan.Found();
}

// The engine takes and frees buffers of a few megabytes for every file it hands over, on every
// thread that reads. Left to itself, the C library gives such memory back to the system at once
// and faults it in again for the next file, which cost a search of a large document a good part
// of its time. From the first search on, the process keeps up to a few such buffers for reuse
// instead (it stays the process's setting).
void KeepBuffersForReuse() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
  });
#endif
}

// The window of reading ahead: enough items to keep the pool busy while the walk takes one,
// few enough that an abort wastes little.
constexpr int MaxAheadItems = 128;
// Notes held ahead, counted as read and as text: a few large notes fill the window alone.
constexpr qint64 MaxAheadNoteBytes = 64 << 20;
constexpr int AheadScansPerThread = 3;
// An item with more files than this has its contents scanned when the walk reaches it, as many
// at once as the pool has threads: its scans would otherwise all wait in memory at once (an item
// of a million files held half a gigabyte of them).
constexpr size_t MaxAheadFiles = 1024;
// A note stored in more bytes than this is read and unpacked by the calling thread, not handed
// to the pool to unpack.
constexpr int32_t MaxPackedNoteBytes = 16 << 20;
// Notes are read in runs of this many per task: one task each would cost more in handing work
// over between threads than reading a short note does.
constexpr int NotesPerTask = 8;

}  // namespace

// A note read ahead: its displayed text when it could be told without the scratch document.
struct TSearchScopes::TAheadNote {
  // The note as stored, fetched by the calling thread for the pool to unpack; null once read,
  // or when the note is read on the calling thread.
  vsk_packed_file *Packed = nullptr;
  const TVSK_DllWrapper *Dll = nullptr;
  bool Read = false;  // Data holds the note
  QByteArray Data;
  std::shared_ptr<std::atomic<bool>> Cancel;
  QString Text;
  bool Ready = false;  // Text is the note's displayed text, and Found has its matches
  __TFoundNode Found;
  std::promise<void> Done;
  bool Submitted = false;  // known to the calling thread only

  TAheadNote() = default;
  TAheadNote(const TAheadNote &) = delete;
  TAheadNote &operator=(const TAheadNote &) = delete;
  ~TAheadNote() { FreePacked(); }
  void FreePacked() {
    if (Packed) Dll->vsk_packed_free(Packed);
    Packed = nullptr;
  }
};

struct TSearchScopes::TAheadFile {
  QString Path;
  vsk_handle File = 0;
  bool Linked = false;
  std::future<bool> Matched;  // stored files only
};

struct TSearchScopes::TAhead {
  QString Path;
  std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<TAheadNote> Note;  // null: not read ahead
  std::future<void> NoteDone;
  qint64 NoteBytes = 0;
  // The item's files, listed ahead when its folder was open; their contents are being scanned
  // when the body scope is on.
  bool Listed = false;
  TFindEntries Entries;
  std::vector<TAheadFile> Files;
  bool FilesStarted = false;

  TAhead() = default;
  TAhead(const TAhead &) = delete;
  TAhead &operator=(const TAhead &) = delete;
  ~TAhead() { Cancel->store(true); }
};

TSearchScopes::TSearchScopes(const TVSK_DllWrapper *dll, vsk_handle document,
                             const TSearchSettings *settings)
    : FDll(dll), FDocument(document), FSettings(settings) {
  FScratch.setUndoRedoEnabled(false);
  KeepBuffersForReuse();
  FPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

TSearchScopes::~TSearchScopes() {
  // Work started ahead stops at its next chunk; what has not started yet never runs.
  DropAhead();
  FCurrent.reset();
  FPool.clear();
  FPool.waitForDone();
}

bool TSearchScopes::MatchTitle(const QString &caption) const {
  return TSearchText::Contains(caption, FSettings->Text, FSettings->CaseSensitive);
}

bool TSearchScopes::ReadFile(vsk_handle file, QByteArray &data) const {
  // In memory only; a note is never written to a file to be searched.
  return MyTools::ReadStoredFile(*FDll, file, std::numeric_limits<int32_t>::max(), data) ==
         MyTools::TStoredRead::Read;
}

bool TSearchScopes::_find_vsk_textfile(const QString &itemPath, __TFoundNode &hit) {
  if (TAhead *ahead = Current(itemPath); ahead && ahead->Note) {
    ahead->NoteDone.get();
    const std::shared_ptr<TAheadNote> note = std::move(ahead->Note);
    if (note->Ready) {
      FNoteText.swap(note->Text);
      if (!note->Found.Ranges.empty()) {
        hit.Ranges.insert(hit.Ranges.end(), note->Found.Ranges.begin(), note->Found.Ranges.end());
        hit.CurrentRange = note->Found.CurrentRange;
      }
      return !hit.Ranges.empty();
    }
  }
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
  if (!MayMatch(data, RarestAscii(FSettings->Text, FSettings->CaseSensitive), FSettings->CaseSensitive)) {
    FNoteText.clear();
    return !hit.Ranges.empty();
  }
  TRtfReader::ReadText(data, FNoteText, FScratch);
  return FindInText(FNoteText, FSettings->Downward() ? 0 : static_cast<int>(FNoteText.size()),
                    hit);
}

bool TSearchScopes::FindInText(const TSearchSettings &settings, const QString &text, int start,
                               __TFoundNode &hit) {
  const QString &what = settings.Text;
  if (what.isEmpty() || text.isEmpty()) return !hit.Ranges.empty();
  // Folded once for the whole loop.
  const bool cs = settings.CaseSensitive;
  const QString haystack = cs ? text : TSearchText::FoldAscii(text);
  const QString needle = cs ? what : TSearchText::FoldAscii(what);
  const int length = static_cast<int>(needle.size());
  const bool downward = settings.Downward();
  while (true) {
    const int at = downward ? TSearchText::IndexOf(haystack, needle, start, true)
                            : TSearchText::LastIndexOf(haystack, needle, start, true);
    if (at < 0) break;
    hit.CurrentRange = {at, at + length};
    hit.Ranges.push_back(hit.CurrentRange);
    if (!settings.FoundList) break;
    start = downward ? at + length : at;
  }
  return !hit.Ranges.empty();
}

bool TSearchScopes::ListFiles(const QString &itemPath, TFindEntries &entries, bool quiet) {
  const QByteArray folder = itemPath.toUtf8();
  if (FDll->vsk_get_folder(FDocument, folder.constData(), 0) == 0) {
    if (ShowEngineError && !quiet) ShowEngineError();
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
  TAhead *ahead = Current(itemPath);
  TFindEntries listed;
  if ((!ahead || !ahead->Listed) && !ListFiles(itemPath, listed)) return !hit.Files.isEmpty();
  const TFindEntries &entries = ahead && ahead->Listed ? ahead->Entries : listed;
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

bool TSearchScopes::FileContentMatches(vsk_handle file) const {
  if (FSettings->Text.isEmpty()) return false;
  const QList<QByteArray> forms = TSearchText::ContentForms(FSettings->Text);
  if (FDll->Slot(TVSK_DllWrapper::e_vsk_file_readchunks_unlocked))
    return ScanUnlocked(FDll, file, forms, FSettings->CaseSensitive);
  // Scanned as the engine hands the content over, never through a file; an engine without a
  // chunk reader finds nothing.
  TContentScan scan(forms, FSettings->CaseSensitive);
  FDll->vsk_file_readchunks(file, &ScanChunk, &scan);
  return scan.Found();
}

bool TSearchScopes::LinkedFileMatches(vsk_handle file) const {
  // The outside file is scanned where it lies.
  const QString target = TItemText::GetLinkTarget(FDll, file);
  if (target.isEmpty() || !QFileInfo(target).isFile()) return false;
  for (const QByteArray &form : TSearchText::ContentForms(FSettings->Text))
    if (MyTools::FindTextInFile(target, form, FSettings->CaseSensitive) >= 0) return true;
  return false;
}

void TSearchScopes::AddBodyMatch(const QString &itemPath, const QString &filePath, __TFoundNode &hit) {
  hit.FoundPath = itemPath;
  hit.FileBodyMatched = true;
  hit.AddFile(filePath);
}

bool TSearchScopes::SearchFileBodies(const QString &itemPath, __TFoundNode &hit) {
  if (TAhead *ahead = Current(itemPath); ahead && ahead->FilesStarted) {
    for (TAheadFile &file : ahead->Files) {
      // As below: the files after an Escape do not count.
      if (EscPressed && EscPressed()) break;
      if (file.Linked && !FSettings->LinkedFile) continue;
      if (file.Linked ? LinkedFileMatches(file.File) : file.Matched.get())
        AddBodyMatch(itemPath, file.Path, hit);
    }
    return !hit.Files.isEmpty();
  }
  TAhead *ahead = Current(itemPath);
  TFindEntries listed;
  if ((!ahead || !ahead->Listed) && !ListFiles(itemPath, listed)) return !hit.Files.isEmpty();
  const TFindEntries &entries = ahead && ahead->Listed ? ahead->Entries : listed;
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
    if (scan.Matched.get()) AddBodyMatch(itemPath, scan.Path, hit);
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
      result.set_value(LinkedFileMatches(file));
    } else if (!parallel) {
      result.set_value(FileContentMatches(file));
    } else {
      while (static_cast<int>(scans.size()) >= FPool.maxThreadCount()) takeOldest();
      FPool.start([this, file, path, promise = std::make_shared<std::promise<bool>>(
                                          std::move(result))] {
        promise->set_value(FileContentMatches(file));
      });
    }
    scans.push_back(std::move(scan));
  }
  while (!scans.empty()) takeOldest();
  return !hit.Files.isEmpty();
}

// ---- reading ahead ----

bool TSearchScopes::CanReadAhead() const {
  return FDll->Slot(TVSK_DllWrapper::e_vsk_file_readchunks_unlocked) &&
         FDll->Slot(TVSK_DllWrapper::e_vsk_isfolder_opened) && FPool.maxThreadCount() > 1;
}

bool TSearchScopes::CanUnpackApart() const {
  return FDll->Slot(TVSK_DllWrapper::e_vsk_file_fetchpacked) &&
         FDll->Slot(TVSK_DllWrapper::e_vsk_packed_read) && FDll->Slot(TVSK_DllWrapper::e_vsk_packed_free);
}

bool TSearchScopes::AheadRoom() const {
  return static_cast<int>(FAhead.size()) < MaxAheadItems &&
         FAheadScans < AheadScansPerThread * FPool.maxThreadCount() &&
         FAheadNoteBytes < MaxAheadNoteBytes;
}

void TSearchScopes::StartAhead(const QString &itemPath) {
  auto ahead = std::make_unique<TAhead>();
  ahead->Path = itemPath;
  const QByteArray folder = itemPath.toUtf8();
  const TVSK_DllWrapper *dll = FDll;
  const std::shared_ptr<std::atomic<bool>> cancel = ahead->Cancel;
  // Nothing is read ahead where that would ask for a password: the walk asks when it gets there.
  const bool open = FDll->vsk_isfolder_opened(FDocument, folder.constData()) == 1;
  if (FSettings->Notes) {
    auto note = std::make_shared<TAheadNote>();
    note->Cancel = cancel;
    // The note is fetched here, where all other calls into the engine are made: threads taking
    // turns at the engine's lock for every short call cost more than the reading saves. The
    // pool unpacks it, without the engine, and makes its text. A note that does not read (or is
    // an outside file, or in a folder still to be opened) is left to the scope call.
    if (open) {
      const vsk_handle file =
          FDll->vsk_get_file(FDocument, (folder + NotesFileName).constData(), 0);
      if (file != 0 && !TItemText::IsLinkedFile(FDll, file)) {
        int64_t size = 0;
        if (CanUnpackApart()) {
          note->Dll = FDll;
          note->Packed = FDll->vsk_file_fetchpacked(file, MaxPackedNoteBytes, &size);
        }
        if (!note->Packed) {
          note->Read = ReadFile(file, note->Data);
          size = note->Data.size();
        }
        ahead->NoteBytes = 3 * static_cast<qint64>(size);
      }
    }
    FAheadNoteBytes += ahead->NoteBytes;
    ahead->Note = note;
    ahead->NoteDone = note->Done.get_future();
    FNoteBatch.push_back(std::move(note));
    if (static_cast<int>(FNoteBatch.size()) >= NotesPerTask) SubmitNotes();
  }
  if ((FSettings->FileName || FSettings->FileBody) && open &&
      ListFiles(itemPath, ahead->Entries, true)) {
    ahead->Listed = true;
    if (FSettings->FileBody && ahead->Entries.FileNames.size() <= MaxAheadFiles) {
      const QList<QByteArray> forms = TSearchText::ContentForms(FSettings->Text);
      const bool caseSensitive = FSettings->CaseSensitive;
      for (const TFindEntries::TEntry &entry : ahead->Entries.FileNames) {
        TAheadFile file;
        file.Path = itemPath + entry.Text;
        file.File = FDll->vsk_get_file(FDocument, file.Path.toUtf8().constData(), 0);
        if (file.File == 0) continue;
        file.Linked = TItemText::IsLinkedFile(FDll, file.File);
        if (!file.Linked) {
          auto matched = std::make_shared<std::promise<bool>>();
          file.Matched = matched->get_future();
          const vsk_handle handle = file.File;
          FPool.start([dll, handle, forms, caseSensitive, cancel, matched] {
            try {
              matched->set_value(ScanUnlocked(dll, handle, forms, caseSensitive, cancel.get()));
            } catch (...) {
              matched->set_exception(std::current_exception());
            }
          });
          ++FAheadScans;
        }
        ahead->Files.push_back(std::move(file));
      }
      ahead->FilesStarted = true;
    }
  }
  FAhead.push_back(std::move(ahead));
}

void TSearchScopes::SubmitNotes() {
  if (FNoteBatch.empty()) return;
  for (const std::shared_ptr<TAheadNote> &note : FNoteBatch) note->Submitted = true;
  FPool.start([batch = std::move(FNoteBatch), settings = *FSettings] {
    const char key = RarestAscii(settings.Text, settings.CaseSensitive);
    for (const std::shared_ptr<TAheadNote> &note : batch) {
      try {
        if (note->Packed && !note->Cancel->load()) {
          TByteSink sink{&note->Data};
          note->Read = note->Dll->vsk_packed_read(note->Packed, &AppendChunk, &sink) >= 0;
        }
        note->FreePacked();
        if (note->Read && !MayMatch(note->Data, key, settings.CaseSensitive)) {
          note->Ready = true;  // nothing to find, and no text needed to tell that
        } else {
          note->Text.reserve(note->Data.size());  // a note's text is rarely longer than it
          note->Ready = note->Read && !note->Cancel->load() &&
                        TRtfReader::ReadText(note->Data, note->Text);
          if (note->Ready)
            FindInText(settings, note->Text,
                       settings.Downward() ? 0 : static_cast<int>(note->Text.size()), note->Found);
        }
        note->Data = QByteArray();
      } catch (...) {
        note->Ready = false;  // the calling thread reads it again and meets the fault itself
      }
      note->Done.set_value();
    }
  });
  FNoteBatch.clear();
}

void TSearchScopes::DropOldestAhead() {
  if (FAhead.empty()) return;
  Uncount(*FAhead.front());
  FAhead.pop_front();
}

void TSearchScopes::Uncount(const TAhead &ahead) {
  for (const TAheadFile &file : ahead.Files) FAheadScans -= file.Linked ? 0 : 1;
  FAheadNoteBytes -= ahead.NoteBytes;
}

void TSearchScopes::DropAhead() {
  while (!FAhead.empty()) DropOldestAhead();
  FNoteBatch.clear();
}

void TSearchScopes::TakeAhead() {
  FCurrent.reset();
  if (FAhead.empty()) return;
  // The notes not handed to the pool yet go now: the walk is about to need the first of them.
  if (FAhead.front()->Note && !FAhead.front()->Note->Submitted) SubmitNotes();
  Uncount(*FAhead.front());
  FCurrent = std::move(FAhead.front());
  FAhead.pop_front();
}

void TSearchScopes::EndItem() { FCurrent.reset(); }

TSearchScopes::TAhead *TSearchScopes::Current(const QString &itemPath) const {
  return FCurrent && FCurrent->Path == itemPath ? FCurrent.get() : nullptr;
}
