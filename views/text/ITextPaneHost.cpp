#include "ITextPaneHost.h"

#include <QDesktopServices>
#include <QUrl>

void ITextPaneHost::ShellOpen(const QString &address) {
  // Links come from documents: they are opened by the desktop's handler for their kind, never
  // started as programs.
  QDesktopServices::openUrl(QUrl::fromUserInput(address));
}
