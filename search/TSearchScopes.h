#pragma once

#include <QString>
#include <QTextDocument>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "TSearchSettings.h"
#include "__TFoundNode.h"
#include "vsk/vsk.h"

class TFindEntries;
class TVSK_DllWrapper;

// What the search does inside one item: its note, the names and comments of its files and their
// contents, each filling the hit. No widgets: the note is read into one scratch text document
// that lives as long as this object (one search) when its text cannot be told without it, and file contents are scanned as the engine
// hands them over, chunk by chunk, without a copy on disk.
class TSearchScopes {
 public:
  // None of the pointers is owned; they outlive this object.
  TSearchScopes(const TVSK_DllWrapper *dll, vsk_handle document, const TSearchSettings *settings);
  ~TSearchScopes();
  TSearchScopes(const TSearchScopes &) = delete;
  TSearchScopes &operator=(const TSearchScopes &) = delete;

  // Called when an item's folder cannot be opened (shows the engine's text in the viewer).
  std::function<void()> ShowEngineError;
  // Polled before each file; true skips the rest of the item's files.
  std::function<bool()> EscPressed;

  bool MatchTitle(const QString &caption) const;

  // The note scope over the whole note of the item at itemPath, from its start downward or
  // from its end upward. A folder that cannot be opened raises the access error (".passwderr").
  bool _find_vsk_textfile(const QString &itemPath, __TFoundNode &hit);
  // The loop over a note's displayed text from start: every match in step mode's direction is
  // collected into hit (only the first one in step mode), without overlap.
  bool FindInText(const QString &text, int start, __TFoundNode &hit) const {
    return FindInText(*FSettings, text, start, hit);
  }
  static bool FindInText(const TSearchSettings &settings, const QString &text, int start,
                         __TFoundNode &hit);

  bool SearchFileNames(const QString &itemPath, __TFoundNode &hit);
  bool SearchFileBodies(const QString &itemPath, __TFoundNode &hit);

  // Whether the content of the file entry (not a link) holds the search text.
  bool FileContentMatches(vsk_handle file) const;
  // The displayed text of the last note read, for tests.
  QString NoteText() const { return FNoteText; }

  // Reading ahead, for found-list mode: the walk starts the work of the items it will visit
  // next (their notes read and made text, their files listed and scanned) on the pool, in its
  // order, and takes each item's work when it gets there; the scope calls for that item then
  // use it. Only an item whose folder is open already is read ahead (a protected one is asked
  // for by the walk itself, as always); whatever goes wrong ahead is done again by the scope
  // call on the calling thread, so errors show where and as they always do.
  // Whether this engine and machine can read ahead at all.
  bool CanReadAhead() const;
  // Whether another item may be started (the window is bounded in items, in file scans and in
  // the size of the notes).
  bool AheadRoom() const;
  void StartAhead(const QString &itemPath);
  // Drops the oldest item started ahead, or all of them (their scans are told to stop).
  void DropOldestAhead();
  void DropAhead();
  // The oldest item started ahead becomes the current one, until the next call or EndItem.
  void TakeAhead();
  void EndItem();

 private:
  struct TAheadNote;
  struct TAheadFile;
  struct TAhead;

  // The item's files as the file scopes see them; false when the folder cannot be listed.
  bool ListFiles(const QString &itemPath, TFindEntries &entries, bool quiet = false);
  void SubmitNotes();
  // Whether the engine lets a file's stored content be unpacked apart from it, on the pool.
  bool CanUnpackApart() const;
  // Takes the item's scans and note out of the window's counts.
  void Uncount(const TAhead &ahead);
  // The current item's work started ahead for itemPath, or null.
  TAhead *Current(const QString &itemPath) const;
  bool ReadFile(vsk_handle file, QByteArray &data) const;
  // Whether the outside file a linked file entry names holds the search text.
  bool LinkedFileMatches(vsk_handle file) const;
  // Records in hit that the item's file filePath matched by its content.
  static void AddBodyMatch(const QString &itemPath, const QString &filePath, __TFoundNode &hit);

  const TVSK_DllWrapper *FDll;
  vsk_handle FDocument;
  const TSearchSettings *FSettings;
  // For the rare note whose text only a document can tell (see TRtfReader::ReadText).
  QTextDocument FScratch;
  // Kept from note to note, so that reading a note allocates nothing once they are large enough.
  QByteArray FNoteData;
  QString FNoteText;
  std::deque<std::unique_ptr<TAhead>> FAhead;
  std::unique_ptr<TAhead> FCurrent;
  // Notes started ahead but not yet handed to the pool, in the walk's order.
  std::vector<std::shared_ptr<TAheadNote>> FNoteBatch;
  int FAheadScans = 0;  // file scans of the items in FAhead
  qint64 FAheadNoteBytes = 0;  // the memory their notes take, roughly
  // Scans file contents, as many at once as the machine has cores. Declared last: destroyed
  // first, it waits for its scans while the rest of this object still stands.
  QThreadPool FPool;
};
