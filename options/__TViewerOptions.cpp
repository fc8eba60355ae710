/*
 * Turns calls for single settings into short visits to a registry-style key, with helpers that
 * catch failures so that callers see a default or no effect. Macros generate most accessors and
 * use the accessor's own name as the name of the stored value. Window placement and the two
 * histories are built on the same helpers, packing several facts into one text or spreading a list
 * over numbered values. Changes that touch many history values open the key once and work inside
 * one update, so they are saved together.
 */
#include "__TViewerOptions.h"

#include "ShellTools.h"
#include "TRegEx.h"
#include "TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace {

const QString kDocSeparator = QStringLiteral("<::>");

// Readers: a missing key, a missing value or a value of another type gives the default.
bool ReadFlag(const QString& key, const char* name, bool defaultValue) {
  try {
    // The false asks for the key without creating it, so merely reading a setting does not bring
    // the key into being.
    return TRegEx_HKCU(key, false).ReadBool(name, defaultValue);
  } catch (...) {
    return defaultValue;
  }
}

int ReadNumber(const QString& key, const char* name, int defaultValue) {
  try {
    return TRegEx_HKCU(key, false).ReadInteger(name, defaultValue);
  } catch (...) {
    return defaultValue;
  }
}

QString ReadText(const QString& key, const QString& name, const QString& defaultValue = {}) {
  try {
    return TRegEx_HKCU(key, false).ReadString(name, defaultValue);
  } catch (...) {
    return defaultValue;
  }
}

// Writers: a key that cannot be opened or a failed write leaves things as they were.
void WriteFlag(const char* name, bool value) {
  try {
    // Here true lets the first write create the key. The unnamed object lasts for this one
    // statement, so the key is not kept open between writes.
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool(name, value);
  } catch (...) {
  }
}

void WriteNumber(const char* name, int value) {
  try {
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteInteger(name, value);
  } catch (...) {
  }
}

void WriteText(const QString& name, const QString& value) {
  try {
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteString(name, value);
  } catch (...) {
  }
}

// Deleting needs no key to be created: a missing key holds no value.
void DeleteValue(const QString& name) {
  try {
    TRegEx_HKCU key(__TViewerOptions::ViewerKey(), false);
    // A key that is not there shows up as a failed state, not necessarily as an exception, so it
    // is tested before use.
    if (!key.Failed()) key.DeleteValue(name);
  } catch (...) {
  }
}

// Builds the stored name of one history slot: "DocHistory" and 3 give "DocHistory_3".
QString HistoryName(const char* list, int n) { return QString("%1_%2").arg(list).arg(n); }

// A history entry; a value of another type reads as empty.
QString ReadEntry(const TRegEx& key, const QString& name) {
  // Reads through the caller's open key, so it takes part in that key's update, where ReadText
  // would open another one. Catching here means one odd entry does not abort the whole history.
  try {
    return key.ReadString(name, {});
  } catch (...) {
    return {};
  }
}

// An empty entry deletes the value.
void WriteEntry(TRegEx& key, const QString& name, const QString& entry) {
  if (entry.isEmpty())
    key.DeleteValue(name);
  else
    key.WriteString(name, entry);
}

// Deletes all entries of a history list in one save; a missing key holds none.
void ClearList(const char* list) {
  try {
    TRegEx_HKCU key(__TViewerOptions::ViewerKey(), false);
    if (!key.BeginUpdate()) return;
    // Goes through every slot rather than stopping at the first empty one, because a list may have
    // gaps.
    for (int n = 0; n < __TViewerOptions::HistorySize; ++n) key.DeleteValue(HistoryName(list, n));
    key.EndUpdate();
  } catch (...) {
  }
}

}  // namespace

// These two texts locate the stored settings; changing one leaves the existing values behind
// unread.
QString __TViewerOptions::ViewerKey() { return QStringLiteral("\\SOFTWARE\\HOLMVIK\\OLVVIEW"); }
QString __TViewerOptions::EditorKey() { return QStringLiteral("\\SOFTWARE\\HOLMVIK\\OLVEDIT"); }

// The #name operator makes the accessor's name the stored name: WordWrap() reads the value
// "WordWrap" and SetWordWrap() writes it. Renaming an accessor therefore abandons what users have
// stored under the old name.
#define OLV_FLAG(name, defaultValue)                                                      \
  bool __TViewerOptions::name() const { return ReadFlag(ViewerKey(), #name, defaultValue); } \
  void __TViewerOptions::Set##name(bool value) { WriteFlag(#name, value); }
#define OLV_FLAG_READ_ONLY(name, defaultValue) \
  bool __TViewerOptions::name() const { return ReadFlag(ViewerKey(), #name, defaultValue); }
#define OLV_NUMBER(name, defaultValue)                                                       \
  int __TViewerOptions::name() const { return ReadNumber(ViewerKey(), #name, defaultValue); } \
  void __TViewerOptions::Set##name(int value) { WriteNumber(#name, value); }
// An unset colour stays the symbolic window colour and can follow the system, while the first
// write fixes it to a plain RGB value.
#define OLV_COLOUR(name)                                                                   \
  int __TViewerOptions::name() const { return ReadNumber(ViewerKey(), #name, clWindow); } \
  void __TViewerOptions::Set##name(int colour) { WriteNumber(#name, MyTools::ColorToRGB(colour)); }
#define OLV_TEXT(name)                                                          \
  QString __TViewerOptions::name() const { return ReadText(ViewerKey(), #name); } \
  void __TViewerOptions::Set##name(const QString& value) { WriteText(#name, value); }

// The second argument is the default that takes effect; the remark beside the declaration in the
// header must be kept in step by hand. A setting added here needs its accessors declared there.
OLV_FLAG(ShowParamTable, false)
OLV_FLAG(ShowRemovedEntries, false)
OLV_FLAG(ShowDefaultFile, false)
OLV_FLAG(AttachAreaVisible, false)
OLV_FLAG(LinkAreaVisible, false)
OLV_FLAG(FoundListVisible, false)
OLV_FLAG(TreeLinesVisible, false)
OLV_FLAG(TreeIconsVisible, true)
OLV_FLAG(TreeTipsVisible, true)
OLV_FLAG(TreeRowSelVisible, false)
OLV_FLAG(TreeHotTrackVisible, false)
OLV_FLAG(URLActionMenu, true)
OLV_FLAG(URLDetection, true)
OLV_FLAG(PlainText, false)
OLV_FLAG(WordSelection, true)
OLV_FLAG(WordWrap, true)
OLV_FLAG(GridLines, false)
OLV_FLAG(ListHotTrack, false)
OLV_FLAG(ListRowSelect, false)
OLV_FLAG(ExtractIcons, true)
OLV_FLAG(AutoHideAttach, true)
OLV_FLAG(AutoHideItemLink, false)
OLV_FLAG(LocateLastNode, true)
OLV_FLAG(LoadLastFile, false)
OLV_FLAG(BrowseOffline, true)
OLV_FLAG(BrowseSilent, true)
OLV_FLAG_READ_ONLY(TextWebTemplate, true)
OLV_FLAG(SearchOutline, true)
OLV_FLAG(SearchNotes, true)
OLV_FLAG(SearchFileName, true)
OLV_FLAG(SearchFileBody, true)
OLV_FLAG(SearchLinkedFile, true)
OLV_FLAG(SearchSubItemsOnly, false)
OLV_FLAG(SearchCaseSensitive, false)
OLV_FLAG(SearchWrap, false)
OLV_FLAG(SearchFoundList, true)
OLV_FLAG(SearchBelow, true)
OLV_FLAG_READ_ONLY(ExeCheckSum, true)

OLV_TEXT(OutlineFont)
OLV_TEXT(TextDefFont)
OLV_TEXT(AttachmentFont)
OLV_TEXT(MainFormSize)

OLV_COLOUR(OutlineBkColor)
OLV_COLOUR(TextBkColor)
OLV_COLOUR(AttachBkColor)

OLV_NUMBER(OutlineWidth, -1)
OLV_NUMBER(AttachBoxHeight, -1)
OLV_NUMBER(LinkBoxHeight, -1)
OLV_NUMBER(AttachViewStyle, -1)

// --- Window placement -----------------------------------------------------------------------

__TFormPlacement __TViewerOptions::ParsePlacement(const QString& text,
                                                  const __TFormPlacement& defaults) {
  const QStringList fields = text.split(u',');
  auto field = [&](int i, int defaultValue) {
    // Covers both kinds of gap: a field beyond the end takes the default here, an empty one takes
    // it inside ParseNumber. With defaults -1, -1, -1, -1, 0 the text "10,,300" gives 10, -1, 300,
    // -1, 0. Fields after the fifth are ignored.
    return i < fields.size() ? MyTools::ParseNumber(QStringView(fields[i]), defaultValue)
                             : defaultValue;
  };
  return {field(0, defaults.Left), field(1, defaults.Top), field(2, defaults.Width),
          field(3, defaults.Height), field(4, defaults.State)};
}

QString __TViewerOptions::FormatPlacement(const __TFormPlacement& p) {
  return QString("%1,%2,%3,%4,%5").arg(p.Left).arg(p.Top).arg(p.Width).arg(p.Height).arg(p.State);
}

__TFormPlacement __TViewerOptions::MainFormPlacement() const {
  // The -1 values make a placement that was never stored fail the start-up condition given in the
  // header.
  return ParsePlacement(MainFormSize(), {-1, -1, -1, -1, 0});
}

void __TViewerOptions::StoreMainFormPlacement(const QRect& window, bool maximized,
                                              const QRect& workArea) {
  // These defaults differ from those for start-up: if the first window ever stored is maximised,
  // "10,10,400,300,2" is written, which still holds a usable normal size.
  __TFormPlacement stored = ParsePlacement(MainFormSize(), {10, 10, 400, 300, 0});
  // Recognises a maximised window by its borders hanging over the edges. At -8, -8 with 1936 by
  // 1056 on a work area of 1920 by 1040 it qualifies; a window merely dragged past the left edge
  // does not.
  const bool coversWorkArea = window.left() < 0 && window.top() < 0 &&
                              workArea.width() < window.width() &&
                              workArea.height() < window.height();
  if (maximized || coversWorkArea) {
    stored.State = 2;
    SetMainFormSize(FormatPlacement(stored));
  } else {
    SetMainFormSize(FormatPlacement({window.left(), window.top(), window.width(), window.height(), 0}));
  }
}

// --- Histories --------------------------------------------------------------------------------

QString __TViewerOptions::DocHistory(int n) const {
  // Keeps out names such as "DocHistory_16", which the loops over HistorySize would not find or
  // clear.
  if (n < 0 || n >= HistorySize) return {};
  return ReadText(ViewerKey(), HistoryName("DocHistory", n));
}

void __TViewerOptions::SetDocHistory(int n, const QString& entry) {
  if (n < 0 || n >= HistorySize) return;
  // Storing an empty text would leave a value behind, so an empty entry removes the slot's value
  // instead.
  if (entry.isEmpty())
    DeleteValue(HistoryName("DocHistory", n));
  else
    WriteText(HistoryName("DocHistory", n), entry);
}

QString __TViewerOptions::SearchHistory(int n) const {
  if (n < 0 || n >= HistorySize) return {};
  return ReadText(ViewerKey(), HistoryName("SearchHistory", n));
}

void __TViewerOptions::SetSearchHistory(int n, const QString& text) {
  if (n < 0 || n >= HistorySize) return;
  if (text.isEmpty())
    DeleteValue(HistoryName("SearchHistory", n));
  else
    WriteText(HistoryName("SearchHistory", n), text);
}

QString __TViewerOptions::SearchText() const { return SearchHistory(0); }

void __TViewerOptions::ClearSearchHistory() { ClearList("SearchHistory"); }

void __TViewerOptions::ClearDocHistory() { ClearList("DocHistory"); }

void __TViewerOptions::SplitDocEntry(const QString& entry, QString& path, QString& itemPath) {
  // For "/a/b<::>x/y" the path is "/a/b" and the item path "x/y". An entry without the separator
  // is taken whole as the path.
  const qsizetype at = entry.indexOf(kDocSeparator);
  path = at < 0 ? entry : entry.left(at);
  itemPath = at < 0 ? QString() : entry.mid(at + kDocSeparator.size());
}

bool __TViewerOptions::ForgetDocument(const QString& path) {
  try {
    TRegEx_HKCU key(ViewerKey(), false);
    // An update that cannot begin is reported like a path that was not found.
    if (!key.BeginUpdate()) return false;
    return ForgetDocument(key, path);
  } catch (...) {
    return false;
  }
}

bool __TViewerOptions::AddDocHistory(const QString& path, const QString& itemPath) {
  if (path.isEmpty()) return false;
  try {
    // One update: the history is read and written back under the key's lock, in one save.
    TRegEx_HKCU key(ViewerKey(), true);
    // The result says that the path was acceptable, not that it was saved, so it is true here and
    // also after an exception.
    if (!key.BeginUpdate()) return true;
    // Has to come before the slots are read, or the old entry for this path would be collected
    // again behind the new one. With A, B, C stored, adding B leaves A, a gap and C, which become
    // B, A, C.
    ForgetDocument(key, path);
    QStringList entries{path + kDocSeparator + itemPath};
    // Collects all slots before any is written, since writing slot 0 first would destroy an entry
    // not yet read. Skipping empty ones closes the gaps.
    for (int n = 0; n < HistorySize; ++n) {
      const QString entry = ReadEntry(key, HistoryName("DocHistory", n));
      if (!entry.isEmpty()) entries << entry;
    }
    // The list can hold 17 entries when no old one was removed; the last then drops out. With
    // fewer than 16, the remaining slots get an empty text, which deletes them.
    for (int n = 0; n < HistorySize; ++n)
      WriteEntry(key, HistoryName("DocHistory", n), n < entries.size() ? entries[n] : QString());
    key.EndUpdate();
  } catch (...) {
  }
  return true;
}

// Does not begin an update itself; both callers have done so on the key they pass.
bool __TViewerOptions::ForgetDocument(TRegEx& key, const QString& path) {
  bool forgotten = false;
  for (int n = 0; n < HistorySize; ++n) {
    QString entryPath, itemPath;
    SplitDocEntry(ReadEntry(key, HistoryName("DocHistory", n)), entryPath, itemPath);
    // The first test keeps empty slots from matching an empty path. The loop goes on after a
    // match, so duplicates of the path are removed too.
    if (!entryPath.isEmpty() && MyTools::SameTextAscii(entryPath, path)) {
      key.DeleteValue(HistoryName("DocHistory", n));
      forgotten = true;
    }
  }
  return forgotten;
}

QString __TViewerOptions::LastDocument() const {
  QString path, itemPath;
  SplitDocEntry(DocHistory(0), path, itemPath);
  return path;
}

QString __TViewerOptions::RememberedItemPath(const QString& path) const {
  // Runs from the most recent slot, so if a path occurs twice the newer item path wins.
  for (int n = 0; n < HistorySize; ++n) {
    QString entryPath, itemPath;
    SplitDocEntry(DocHistory(n), entryPath, itemPath);
    if (!entryPath.isEmpty() && MyTools::SameTextAscii(entryPath, path)) return itemPath;
  }
  return {};
}

// --- The editor product's key -----------------------------------------------------------------

QString __TViewerOptions::NodeGlyphsPath() const {
  const QString stored = ReadText(EditorKey(), QStringLiteral("NodeGlyphsPath"));
  // The stored folder must still exist as a directory; a plain file at that path is passed over
  // like a missing one.
  if (!stored.isEmpty() && QFileInfo(stored).isDir()) return stored;
  return MyTools::JoinPath(MyTools::JoinPath(MyTools::ProgramFolder(), "treenodes"), "scheme0");
}
