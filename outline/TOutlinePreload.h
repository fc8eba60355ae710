#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "TFindEntries.h"
#include "vsk/vsk.h"

class TVSK_DllWrapper;

// The document the command line names, opened read-only and its folders listed on a second
// thread while Qt starts and the window is built. The first OpenDocument takes the preparation
// over when it is of the same path (and otherwise closes it) instead of doing that work again.
//
// A prepared document asks for passwords through the program's password dialog, like any other;
// only while it is being prepared is a request refused: a document or an item that needs a
// password is left for the outline to open or list itself.
class TOutlinePreload {
 public:
  // The sub-folders of every folder listed, by engine path.
  using TFolders = std::map<QByteArray, std::unique_ptr<TFindEntries>>;
  struct TPrepared {
    QString Path;             // spelt as OpenDocument spells it
    QString Engine;           // the engine library the document is open in
    vsk_handle Document = 0;  // 0 when the open failed
    TFolders Folders;
  };

  // The spelling of a document's path that OpenDocument uses.
  static QString CanonicalPath(const QString &path);
  // Before the preparing thread starts: a preparation of path is under way.
  static void Announce(const QString &path);
  // On the preparing thread: opens the announced document with dll and lists its folders;
  // without dll (no engine) it only reports that nothing was prepared.
  static void Prepare(const TVSK_DllWrapper *dll);
  // The preparation, once it is done (waiting for it); nothing when none was announced or it
  // was taken already.
  static std::optional<TPrepared> Take();
  // For an outline about to open path through dll: the prepared document when it is that path
  // and the open is a plain one (offset 0, the program's own password dialog), its listed
  // folders moved into folders; else 0, and a preparation of another document is closed (or,
  // made through another instance of the engine library, left for the start-up to close).
  static vsk_handle TakeFor(const QString &path, const TVSK_DllWrapper &dll, bool plainOpen,
                            TFolders &folders);
  // The password callback of prepared documents.
  static const char *VSKCALL Password(const char *text, const char *title, int32_t kind);
};
