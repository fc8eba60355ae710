#pragma once

#include <QPoint>
#include <QString>

#include "TViewerFrame.h"

class ITextPaneHost;
class QAction;
class QMenu;
class TRxRichEdit;
class __TViewerOptions;

// The text pane: an item's note in a read-only rich-text control, with commands to copy, select,
// search and open the links the text holds, and the caret position for the status bar.
class TFrame_RTFViewer : public TViewerFrame {
  Q_OBJECT

 public:
  // Neither pointer is owned; both outlive the pane. host may be null.
  TFrame_RTFViewer(__TViewerOptions *options, ITextPaneHost *host, QWidget *parent = nullptr);
  ~TFrame_RTFViewer() override;

  // Empties the control.
  void Clear();
  // The attributes of text without formatting of its own, from "TextDefFont" (defaults
  // "Verdana", 9 points, green, no styles).
  void ResetTextFormat();
  // Loads the file (RTF, or anything else as text in the default attributes). False, and nothing
  // changed, when no file is there; a file that cannot be read is reported ("Fails to load text
  // file.") and still counts as loaded.
  bool LoadTextFile(const QString &path);
  // The same for content already in memory (a note read from the engine, which never goes
  // through a file); data is at most MaxNoteBytes long.
  void LoadTextData(const QByteArray &data);
  // The largest note the pane loads. A larger one (a linked file, or a stored note that unpacks
  // far beyond its packed size) is reported with its size instead of being read into memory.
  static constexpr qint64 MaxNoteBytes = 64 * 1024 * 1024;
  static void ReportNoteTooLarge(qint64 size);
  // Link detection, plain-text display, word-wise selection, word wrap, background colour and
  // hint, from the options.
  void ApplyTextOptions();
  // "row : col" of the caret, both counted from 1, to the host's "Row : Col" panel.
  void ShowCaretPosition();
  // Selects length characters from start (paragraph breaks count as one character).
  bool SelectRange(int start, int length);

  const QString &ClickedLink() const { return FClickedLink; }
  // The engine item path a note's "olvitem:" link leads to, or an empty text for other links.
  static QString ItemPathOfLink(const QString &link);

  // Handlers.
  void RxRichEdit1MouseDown(Qt::MouseButton button, const QPoint &at);
  void RxRichEdit1SelectionChange();
  void RxRichEdit1TextNotFound();
  void RxRichEdit1URLClick(const QString &link);
  void PopMenu_URLPopup();
  void PopMenu_RTFPopup();
  void Menu_OpenInplaceClick();
  void Menu_OpenDefaultClick();
  void Menu_CopyURLClick();
  void Menu_CopyClick();
  void Menu_FindTextClick();
  void Menu_OpenAsURLClick();
  void Menu_SelectAllClick();

  TRxRichEdit *RxRichEdit1 = nullptr;

  QMenu *PopMenu_URL = nullptr;
  QAction *Menu_OpenInplace = nullptr;
  QAction *Menu_OpenDefault = nullptr;
  QAction *Menu_CopyURL = nullptr;
  QAction *Cancel1 = nullptr;

  QMenu *PopMenu_RTF = nullptr;
  QAction *Menu_Copy = nullptr;
  QAction *Menu_FindText = nullptr;
  QAction *Menu_OpenAsURL = nullptr;
  QAction *Menu_SelectAll = nullptr;

 private:
  void BuildMenus();
  QAction *AddCommand(QMenu *menu, const char *name, const QString &caption, const QString &hint,
                      void (TFrame_RTFViewer::*handler)());
  // The clicked link with every "%20" turned into a space.
  QString ClickedAddress() const;
  // The selection is long enough to be an address and holds more than blanks and objects.
  bool SelectionIsAddress() const;

  __TViewerOptions *FOptions;
  ITextPaneHost *FHost;
  QString FClickedLink;
};
