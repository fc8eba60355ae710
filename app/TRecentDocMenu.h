#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class __TViewerOptions;

// The recent documents menus: File > "Reopen" and the Open button's drop-down. Both are rebuilt
// from the stored document history each time they are about to open, so they keep no list of
// their own; an entry carries the number of the history slot it was built from.
class TRecentDocMenu : public QObject {
  Q_OBJECT
 public:
  // Opens a document and reports it as the main window's OpenDocument does.
  using TOpenDocument = std::function<bool(const QString &path)>;

  // Neither options nor parent is owned.
  TRecentDocMenu(__TViewerOptions *options, TOpenDocument openDocument, QObject *parent = nullptr);

  // Empties menu and appends one entry for each slot that names a document, numbered from 0 in
  // hexadecimal ("&0. path" to "&F. path"); returns the number of entries.
  int FillRecentMenu(QMenu *menu);
  // Opens the document of the entry's slot as the history holds it now (it may have changed
  // since the menu was built); an entry without a slot does nothing.
  void RecentItemClick(QAction *item);
  // The Open button's drop-down, filled as it pops up.
  void PopMenu_DocHistoryPopup(QMenu *menu) { FillRecentMenu(menu); }

 private:
  __TViewerOptions *FOptions;
  TOpenDocument FOpenDocument;
};
