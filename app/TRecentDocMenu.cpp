/*
 * Rebuilds a menu from the stored history and reopens the document of a clicked entry: filling
 * puts each slot's index into its action, and the click reads the history again at that index.
 */
#include "TRecentDocMenu.h"

#include <QAction>
#include <QMenu>

#include "__TViewerOptions.h"

TRecentDocMenu::TRecentDocMenu(__TViewerOptions *options, TOpenDocument openDocument,
                               QObject *parent)
    : QObject(parent), FOptions(options), FOpenDocument(std::move(openDocument)) {}

int TRecentDocMenu::FillRecentMenu(QMenu *menu) {
  menu->clear();
  int n = 0;
  for (int i = 0; i < __TViewerOptions::HistorySize; ++i) {
    QString path, itemPath;
    __TViewerOptions::SplitDocEntry(FOptions->DocHistory(i), path, itemPath);
    // An empty slot uses up no number: with only slots 0 and 2 filled, the entries are numbered 0
    // and 1 while their data holds 0 and 2.
    if (path.isEmpty()) continue;
    // "&&" keeps an ampersand of the path from turning into an accelerator.
    QString shown = path;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction *item =
        menu->addAction(QStringLiteral("&%1. ").arg(QString::number(n, 16).toUpper()) + shown);
    item->setObjectName(QStringLiteral("Menu_Recent%1").arg(n));
    item->setData(i);
    item->setStatusTip(QStringLiteral("Reopen '") + path + QLatin1Char('\''));
    connect(item, &QAction::triggered, this, [this, item] { RecentItemClick(item); });
    ++n;
  }
  return n;
}

void TRecentDocMenu::RecentItemClick(QAction *item) {
  bool ok = false;
  // ok stays false for a null item or one whose data was never set.
  const int i = item ? item->data().toInt(&ok) : -1;
  if (!ok || i < 0) return;
  QString path, itemPath;
  __TViewerOptions::SplitDocEntry(FOptions->DocHistory(i), path, itemPath);
  if (FOpenDocument) FOpenDocument(path);
}
