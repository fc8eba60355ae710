#pragma once

#include <QString>
#include <cstdint>

#include "vsk/vsk.h"

class ITextPaneHost;
class TFrame_RTFViewer;
class TOutline;
class TVSK_DllWrapper;

// The first nine fields of an outside file's directory entry, as a linked file entry's
// "FileInfo=" line records them. Times are Windows file times (100-ns units since 1601, UTC).
struct __TLinkFileInfo {
  uint32_t Attributes = 0;
  uint32_t CreationTimeLow = 0;
  uint32_t CreationTimeHigh = 0;
  uint32_t LastAccessTimeLow = 0;
  uint32_t LastAccessTimeHigh = 0;
  uint32_t LastWriteTimeLow = 0;
  uint32_t LastWriteTimeHigh = 0;
  uint32_t SizeHigh = 0;
  uint32_t SizeLow = 0;
};

// Puts an item's note (or another of its files) into the text pane, and reads linked file
// entries: stored files whose application attribute bit 0 is set and whose content names an
// outside file ("URL=file://<path>") and records its directory entry ("FileInfo=" and nine
// hexadecimal numbers). What it reads from the document is read into memory, never into a file.
class TItemText {
 public:
  static constexpr const char *DefaultTextFileName = "_~_~_notes.rtf";
  static constexpr const char *LinkTargetPrefix = "URL=file://";
  static constexpr const char *LinkInfoPrefix = "FileInfo=";

  // None of the pointers is owned; host may be null. The outline gives the engine, the open
  // document and the selected item.
  TItemText(TOutline *outline, TFrame_RTFViewer *pane, ITextPaneHost *host);
  TItemText(const TItemText &) = delete;
  TItemText &operator=(const TItemText &) = delete;

  // Clears the pane and loads the text file of the item at itemPath into it. False, with an
  // empty pane and no message, when there is no such folder or file, the engine cannot read it
  // or a linked target is missing.
  bool ShowItemText(const QString &itemPath);
  // The same for the file fileName of the selected item; on success the text pane is shown and
  // the browser hidden.
  bool ShowItemFileAsText(const QString &fileName);

  // The name of the file that holds a note; another name only inside ShowItemFileAsText.
  const QString &TextFileName() const { return FTextFileName; }
  void ResetTextFileName() { FTextFileName = QLatin1String(DefaultTextFileName); }

  bool IsLinkedFile(vsk_handle file) const { return IsLinkedFile(Engine(), file); }
  bool IsLinkedPath(const QString &filePath) const;
  QString GetLinkTarget(vsk_handle file) const { return GetLinkTarget(Engine(), file); }
  bool ReadLinkFile(vsk_handle file, __TLinkFileInfo *info, QString &target) const {
    return ReadLinkFile(Engine(), file, info, target);
  }

  // The link readers for callers that hold the engine but no text pane.
  static bool IsLinkedFile(const TVSK_DllWrapper *dll, vsk_handle file);
  // The outside path of the first "URL=file://" line, empty when file is no linked file entry,
  // it cannot be read or there is no such line.
  static QString GetLinkTarget(const TVSK_DllWrapper *dll, vsk_handle file);
  // True when a "FileInfo=" line with nine numbers was read (into info); target holds the last
  // "URL=file://" path before it. The entry's attribute is not tested.
  static bool ReadLinkFile(const TVSK_DllWrapper *dll, vsk_handle file, __TLinkFileInfo *info,
                           QString &target);

 private:
  const TVSK_DllWrapper *Engine() const;
  vsk_handle Document() const;

  TOutline *FOutline;
  TFrame_RTFViewer *FPane;
  ITextPaneHost *FHost;
  QString FTextFileName = QLatin1String(DefaultTextFileName);
};
