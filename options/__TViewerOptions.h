#pragma once

#include <QRect>
#include <QString>

class TRegEx;

// The window placement text "MainFormSize": left, top, width, height and window state
// (0 normal, 2 maximised), five numbers separated by ",".
struct __TFormPlacement {
  int Left = -1;
  int Top = -1;
  int Width = -1;
  int Height = -1;
  int State = 0;

  bool operator==(const __TFormPlacement&) const = default;
};

// Every setting of the viewer that outlives a run, as values of the current user's key
// "\SOFTWARE\HOLMVIK\OLVVIEW". Nothing is held in memory: each accessor opens the key, reads or
// writes one value and closes it again, so a reader sees the latest write, also one made by
// another viewer process. A reader never fails: a missing key, a missing value or a value stored
// with another type gives the default. A writer that cannot write does nothing, silently.
// Flags are stored as 32-bit numbers (1 on, 0 off; any non-zero number reads as on), numbers as
// 32-bit numbers, texts as strings. Colours use the encoding 0x00BBGGRR, 0x800000nn for system
// colour nn; writers always store the plain RGB value.
class __TViewerOptions {
public:
  static constexpr int HistorySize = 16;
  static constexpr int clWindow = int(0x80000005);

  __TViewerOptions() = default;
  virtual ~__TViewerOptions() = default;
  __TViewerOptions(const __TViewerOptions&) = delete;
  __TViewerOptions& operator=(const __TViewerOptions&) = delete;

  // The viewer's key and the editor product's key (only "NodeGlyphsPath" is read from it).
  static QString ViewerKey();
  static QString EditorKey();

  // --- Flags ------------------------------------------------------------------------------
  bool ShowParamTable() const;       // off
  bool ShowRemovedEntries() const;   // off
  bool ShowDefaultFile() const;      // off
  bool AttachAreaVisible() const;    // off
  bool LinkAreaVisible() const;      // off
  bool FoundListVisible() const;     // off; stored, but the found list always starts hidden
  bool TreeLinesVisible() const;     // off
  bool TreeIconsVisible() const;     // on
  bool TreeTipsVisible() const;      // on
  bool TreeRowSelVisible() const;    // off
  bool TreeHotTrackVisible() const;  // off
  bool URLActionMenu() const;        // on
  bool URLDetection() const;         // on
  bool PlainText() const;            // off
  bool WordSelection() const;        // on
  bool WordWrap() const;             // on
  bool GridLines() const;            // off
  bool ListHotTrack() const;         // off
  bool ListRowSelect() const;        // off
  bool ExtractIcons() const;         // on
  bool AutoHideAttach() const;       // on
  bool AutoHideItemLink() const;     // off
  bool LocateLastNode() const;       // on
  bool LoadLastFile() const;         // off
  bool BrowseOffline() const;        // on
  bool BrowseSilent() const;         // on
  bool TextWebTemplate() const;      // on, never written
  bool SearchOutline() const;        // on
  bool SearchNotes() const;          // on
  bool SearchFileName() const;       // on
  bool SearchFileBody() const;       // on
  bool SearchLinkedFile() const;     // on
  bool SearchSubItemsOnly() const;   // off
  bool SearchCaseSensitive() const;  // off
  bool SearchWrap() const;           // off
  bool SearchFoundList() const;      // on
  bool SearchBelow() const;          // on
  bool ExeCheckSum() const;          // on, never written

  void SetShowParamTable(bool value);
  void SetShowRemovedEntries(bool value);
  void SetShowDefaultFile(bool value);
  void SetAttachAreaVisible(bool value);
  void SetLinkAreaVisible(bool value);
  void SetFoundListVisible(bool value);
  void SetTreeLinesVisible(bool value);
  void SetTreeIconsVisible(bool value);
  void SetTreeTipsVisible(bool value);
  void SetTreeRowSelVisible(bool value);
  void SetTreeHotTrackVisible(bool value);
  void SetURLActionMenu(bool value);
  void SetURLDetection(bool value);
  void SetPlainText(bool value);
  void SetWordSelection(bool value);
  void SetWordWrap(bool value);
  void SetGridLines(bool value);
  void SetListHotTrack(bool value);
  void SetListRowSelect(bool value);
  void SetExtractIcons(bool value);
  void SetAutoHideAttach(bool value);
  void SetAutoHideItemLink(bool value);
  void SetLocateLastNode(bool value);
  void SetLoadLastFile(bool value);
  void SetBrowseOffline(bool value);
  void SetBrowseSilent(bool value);
  void SetSearchOutline(bool value);
  void SetSearchNotes(bool value);
  void SetSearchFileName(bool value);
  void SetSearchFileBody(bool value);
  void SetSearchLinkedFile(bool value);
  void SetSearchSubItemsOnly(bool value);
  void SetSearchCaseSensitive(bool value);
  void SetSearchWrap(bool value);
  void SetSearchFoundList(bool value);
  void SetSearchBelow(bool value);

  // --- Font descriptions (empty by default; callers decode them with their own defaults) ----
  QString OutlineFont() const;
  QString TextDefFont() const;
  QString AttachmentFont() const;
  void SetOutlineFont(const QString& description);
  void SetTextDefFont(const QString& description);
  void SetAttachmentFont(const QString& description);

  // --- Colours (clWindow by default; a system colour is written as the RGB it has now) ------
  int OutlineBkColor() const;
  int TextBkColor() const;
  int AttachBkColor() const;
  void SetOutlineBkColor(int colour);
  void SetTextBkColor(int colour);
  void SetAttachBkColor(int colour);

  // --- Window placement and pane sizes ---------------------------------------------------
  QString MainFormSize() const;  // empty
  void SetMainFormSize(const QString& placement);
  int OutlineWidth() const;     // -1; applied when > 0
  int AttachBoxHeight() const;  // -1; applied when > 0
  int LinkBoxHeight() const;    // -1; applied when > 0
  int AttachViewStyle() const;  // -1; 0 large icons, 1 small icons, 2 list, 3 details
  void SetOutlineWidth(int value);
  void SetAttachBoxHeight(int value);
  void SetLinkBoxHeight(int value);
  void SetAttachViewStyle(int value);

  // Each of the five numbers is read as ParseNumber reads it (leading blanks skipped, "0x" for
  // hexadecimal); a missing or empty field takes its default.
  static __TFormPlacement ParsePlacement(const QString& text, const __TFormPlacement& defaults);
  static QString FormatPlacement(const __TFormPlacement& placement);

  // The stored placement for start-up, parsed with the defaults -1, -1, -1, -1, 0. Apply it only
  // when left >= 0, top >= 0, width > 0 and height > 0.
  __TFormPlacement MainFormPlacement() const;

  // Stores the placement when a document is closed. A maximised window (maximized, or one at a
  // negative left and top that is wider and higher than the work area) keeps the normal
  // placement stored before and records state 2; otherwise the window's current left, top,
  // width and height are stored with state 0. The pane sizes are the caller's to write.
  void StoreMainFormPlacement(const QRect& window, bool maximized, const QRect& workArea);

  // --- Document history: "DocHistory_0" (most recent) to "DocHistory_15" -----------------
  // Each entry is the document's path, "<::>", and the item path selected when it was last
  // closed (may be empty). Paths compare without regard to case.
  QString DocHistory(int n) const;
  void SetDocHistory(int n, const QString& entry);  // an empty entry deletes the value
  // Deletes every entry for path, leaving gaps; true when one was deleted.
  bool ForgetDocument(const QString& path);
  // Moves (or adds) path with itemPath to the front and closes the gaps; at most 16 entries.
  // False, and nothing changed, for an empty path.
  bool AddDocHistory(const QString& path, const QString& itemPath);
  QString LastDocument() const;                             // the path of entry 0
  QString RememberedItemPath(const QString& path) const;  // empty when path is not there
  void ClearDocHistory();

  // Splits an entry at the first "<::>"; a missing second part reads as empty.
  static void SplitDocEntry(const QString& entry, QString& path, QString& itemPath);

  // --- Find history: "SearchHistory_0" (the current search text) to "SearchHistory_15" -----
  QString SearchHistory(int n) const;
  void SetSearchHistory(int n, const QString& text);  // an empty text deletes the value
  QString SearchText() const;                        // SearchHistory(0)
  void ClearSearchHistory();

  // --- The editor product's key -----------------------------------------------------------
  // The node icon scheme folder; a stored path that is empty or missing on disk gives
  // "treenodes/scheme0" beside the running executable.
  QString NodeGlyphsPath() const;

private:
  // ForgetDocument inside an update of the key that is already open.
  static bool ForgetDocument(TRegEx& key, const QString& path);
};
